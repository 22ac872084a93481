/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * GCC's LTO IR beside the code, as -flto -ffat-lto-objects gives it: a
 * link with -flto compiles the IR in place of the code that the proof
 * reads.
 * expect: refused: section \.gnu\.lto_\.decls\.0: GCC's LTO IR
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.section .gnu.lto_.decls.0,"e",@progbits
	.long 0
