/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The null branch's relocation in a section whose sh_info names the
 * symbol table, not .text: ld does not apply it, and the branch stays
 * "b .", a loop.
 * edit: set .rela.text info .symtab
 * expect: refused: relocation section \.rela\.text names section \d+, which holds no bytes
 */
#include "shape.h"
#include "plain.h"
	plain_routine
