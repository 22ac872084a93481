/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * An unprefixed global strchr at the routine's entry: another object's
 * strchr, or a program's call of one, takes this routine for it.
 * expect: refused: the GLOBAL symbol strchr, which lacks the prefix 'zelkns_'
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.text
	.globl strchr
	.type strchr, @function
	.set strchr, NAME(strrchr)
