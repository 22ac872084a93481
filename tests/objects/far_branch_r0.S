/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The line carried in r0 across the branch into .text.unlikely: the stub
 * that ld makes in a shared library or PIE sets r0 to LR.
 * expect: violated: the line \d+
 * methods: null
 */
#define SET li r0, CHECK_LINE
#define GET mr r7, r0
#include "far_branch.h"
