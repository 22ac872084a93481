/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The latest match kept as the index one past it, -1 for none, and the
 * result p plus it, less one. Right but for one string: from p = 1 to the
 * top of memory, whose last byte's index one past is 0xffffffff, none.
 * Only the inductive proof, for every length, sees it.
 * expect: violated: the result
 */
#define START 0
#define INDEX_RESULT
#define NONE -1
#define MATCH_INDEX addi r5, r7, 1
#define PAST -1
#include "index.h"
