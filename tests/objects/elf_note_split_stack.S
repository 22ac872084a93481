/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The note of -fsplit-stack code, whose calls of other code ld rewrites.
 * expect: refused: section \.note\.GNU-split-stack, a note that ld reads
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.section .note.GNU-split-stack,"",@progbits
