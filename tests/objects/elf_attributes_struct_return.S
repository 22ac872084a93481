/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * Attributes that say small structures are returned in r3/r4
 * (-msvr4-struct-return): ld refuses to link the object with the target's
 * C library, which returns them in memory.
 * expect: refused: Tag_GNU_Power_ABI_Struct_Return 1 says small structures returned in r3/r4
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.gnu_attribute 12, 1
