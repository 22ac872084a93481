/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * An executable .note.GNU-stack, as an object whose code runs on the stack
 * has: ld gives the program an executable stack.
 * expect: refused: section \.note\.GNU-stack is executable
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.section .note.GNU-stack,"x",@progbits
