/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * Attributes of the hard-float ABI as GCC gives them (double precision,
 * IBM's 128-bit long double, small structures returned in memory), those
 * of the target's C library, and generic vectors (-mno-altivec): ld links
 * the object with it without a word.
 * expect: proved
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.gnu_attribute 4, 5
	.gnu_attribute 8, 1
	.gnu_attribute 12, 2
