/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * Attributes of single-precision hard float: ld warns that the target's C
 * library is of double precision.
 * expect: refused: Tag_GNU_Power_ABI_FP 3 says single-precision hard float
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.gnu_attribute 4, 3
