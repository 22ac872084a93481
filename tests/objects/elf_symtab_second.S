/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * .strtab given the type of a symbol table: a file with two, of which ld
 * reads only one.
 * edit: set .strtab type 2
 * expect: refused: 2 symbol tables \(\.symtab, \.strtab\)
 */
#include "shape.h"
#include "plain.h"
	plain_routine
