/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A COMDAT group of a debug section, as GCC's -g3 makes of its macro
 * tables: ld keeps one group of the signature among the objects it links,
 * and either way no byte of the program changes.
 * expect: proved
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.section .debug_macro,"G",@progbits,wm4.zelk,comdat
	.byte 5, 0
