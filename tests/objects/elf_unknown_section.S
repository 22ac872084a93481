/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A section that the program does not load and that the proof does not
 * know, which a tool of its own may read.
 * expect: refused: section \.zelk\.info of type 0x1, which the proof does not read
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.section .zelk.info,"",@progbits
	.long 1
