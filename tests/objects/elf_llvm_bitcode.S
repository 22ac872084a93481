/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * clang's bitcode beside the code, as -fembed-bitcode gives it: a link
 * with LTO compiles it in place of the code that the proof reads.
 * expect: refused: section \.llvmbc: clang's LTO IR or bitcode
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.section .llvmbc,"e",@progbits
	.long 0x4243c0de
