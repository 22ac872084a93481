/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The symbol that marks a slim LTO object of GCC's, __gnu_lto_slim (a
 * common block, as -flto gives it), beside the code: a link with -flto
 * takes the object for IR. The symbols' check, which refuses any other
 * name, is left out, to show that the mark is refused by its own name.
 * expect: refused: the symbol __gnu_lto_slim, which marks GCC's LTO IR
 * symbols: unchecked
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.comm __gnu_lto_slim, 1, 1
