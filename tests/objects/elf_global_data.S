/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A global data word beside the routine, an errno of the prefix's: another
 * object may name it, and write it.
 * expect: refused: the GLOBAL symbol zelkns_errno, neither zelkns_strrchr nor zelkns_rindex
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.data
	.align 2
	.globl NAME(errno)
	.type NAME(errno), @object
	.size NAME(errno), 4
NAME(errno):
	.long 0
