/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * Attributes of hard float with IEEE 128-bit long double
 * (-mabi=ieeelongdouble): ld warns that the target's C library has IBM's.
 * expect: refused: Tag_GNU_Power_ABI_FP 13 says IEEE 128-bit long double
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.gnu_attribute 4, 13
