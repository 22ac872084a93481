/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The symbol table's sh_info moved past the global symbols: ld takes
 * every entry below it as local, and the two names are then defined
 * nowhere that another object sees.
 * edit: set .symtab info +3
 * expect: refused: symbol \w+ is GLOBAL at entry \d+ of the symbol table, whose entries below \d+ are the local ones
 */
#include "shape.h"
#include "plain.h"
	plain_routine
