/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The scan's section aligned to 2 bytes, which ld may place off a word
 * boundary: its instructions would not be the words that the proof reads.
 * edit: set .text align 2
 * expect: refused: code section \.text aligned to 2 bytes
 */
#include "shape.h"
#include "plain.h"
	plain_routine
