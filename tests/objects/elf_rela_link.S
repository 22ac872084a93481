/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The null branch's relocation in a section whose sh_link is the string
 * table, not the symbol table: ld does not apply it, and the branch stays
 * "b .", a loop.
 * edit: set .rela.text link .strtab
 * expect: refused: relocation section \.rela\.text links section \d+, not the symbol table
 */
#include "shape.h"
#include "plain.h"
	plain_routine
