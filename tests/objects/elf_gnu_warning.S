/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A .gnu.warning section, whose text ld prints as a warning whenever it
 * links the object.
 * expect: refused: section \.gnu\.warning: ld prints its text
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.section .gnu.warning,"",@progbits
	.string "strrchr is deprecated"
