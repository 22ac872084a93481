/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The line carried in r12 across the branch into .text.unlikely.
 * expect: violated: the line \d+
 * linker: unchecked
 * methods: null
 */
#define SET li r12, CHECK_LINE
#define GET mr r7, r12
#include "far_branch.h"
