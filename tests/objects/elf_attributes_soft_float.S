/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * Attributes of the soft-float ABI, whose floating-point arguments and
 * results are in general registers: ld warns that the target's C library
 * is hard-float.
 * expect: refused: Tag_GNU_Power_ABI_FP 2 says soft float
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.gnu_attribute 4, 2
