/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The strings in .data, which any code of the program may write before
 * the report reads them.
 * expect: refused: a string at \.data\+0x0, in a writable section
 */
#include "shape.h"
#include "plain.h"
	plain_routine .data, aw, 0
