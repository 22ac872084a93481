/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A note whose entry says more bytes of descriptor than the section has.
 * expect: refused: note section \.note\.zelk is malformed
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.section .note.zelk,"",@note
	.align 2
	.long 5, 64, 1
	.string "zelk"
	.align 2
	.long 1
