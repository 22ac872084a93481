/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The kernel's form, whose names carry no prefix, with an index alias of
 * the routine's beside strrchr and rindex: a kernel's own index, or its
 * calls of one, would take the routine for it.
 * expect: refused: the GLOBAL symbol index, neither strrchr nor rindex
 * form: kernel
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.text
	.globl NAME(index)
	.type NAME(index), @function
	.set NAME(index), NAME(strrchr)
