/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The strings in a section marked SHF_EXCLUDE, which ld leaves out of
 * what it links.
 * expect: refused: section \.rodata\.report has the flags E, which ld treats as its own
 */
#include "shape.h"
#include "plain.h"
	plain_routine .rodata.report, ae, 0
