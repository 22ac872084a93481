/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The loop's pointer kept in its frame word, stored back 2 past the byte
 * read: every other byte is skipped.
 * expect: violated: the address of byte k
 */
#define STEP 2
#include "stack_loop_state.h"
