/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The latest match kept as the index one past it, 0 for none, but the
 * result taken as p plus it: one byte past the match.
 * expect: violated: the result
 */
#define START 0
#define INDEX_RESULT
#define NONE 0
#define MATCH_INDEX addi r5, r7, 1
#include "index.h"
