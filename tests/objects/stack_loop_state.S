/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The loop's pointer, match and byte kept in frame words, as -O0 keeps them.
 * expect: proved
 */
#include "stack_loop_state.h"
