/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * An allocated note that holds the address of panic, an undefined name:
 * the link needs a panic from the program, which the routine never names.
 * expect: refused: the GLOBAL symbol panic, which lacks the prefix 'zelkns_'
 * linker: unchecked
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.section .note.zelk,"a",@note
	.align 2
	.long 5, 4, 1
	.string "zelk"
	.align 2
	.long panic
