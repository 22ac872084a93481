/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The latest match kept as the index one past it, -1 for none, and the
 * result p plus it, less one. Right but for one string: from p = 1 to the
 * top of memory, whose last byte's index one past is 0xffffffff, none.
 * Only the inductive proof, for every length, sees it; no run holds a
 * string of 2^32 - 2 bytes, and its counterexample at a shorter one does
 * not reproduce, so that it refuses the object rather than report the
 * claim violated.
 * expect: refused: the invariant at \.text\+0x14 is too weak: the counterexample does not reproduce on a run \(.*violated: the result\)
 */
#define START 0
#define INDEX_RESULT
#define NONE -1
#define MATCH_INDEX addi r5, r7, 1
#define PAST -1
#include "index.h"
