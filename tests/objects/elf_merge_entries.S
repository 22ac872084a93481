/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The strings in a mergeable section of 4-byte entries, not of strings:
 * ld merges equal words, wherever they fall in the strings.
 * expect: refused: a string at \.rodata\.cst4\+0x0, in a mergeable section of 4-byte entries
 * linker: unchecked
 */
#include "shape.h"
#include "plain.h"
	plain_routine .rodata.cst4, aM, 4
