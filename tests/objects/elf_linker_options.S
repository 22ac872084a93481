/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * clang's options for lld, which lld takes as if given on its command
 * line.
 * expect: refused: section \.linker-options: options for lld
 * edit: set .linker-options type 0x6fff4c01
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.section .linker-options,"e",@progbits
	.string "-lzelk"
