/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * An allocated note, as .note.gnu.build-id or an ABI tag is: ld links it
 * apart from the code and data, and nothing runs or reads it.
 * expect: proved
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.section .note.zelk,"a",@note
	.align 2
	.long 5, 4, 1
	.string "zelk"
	.align 2
	.long 1
