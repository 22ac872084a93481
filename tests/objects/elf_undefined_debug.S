/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * Debug information that names an undefined symbol: ld must find it in the
 * program, which the routine never asks for.
 * expect: refused: the undefined symbol zelkns_abort: the routine names no other than zelkns_kern_assert
 * linker: unchecked
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.section .debug_zelk,"",@progbits
	.long NAME(abort)
