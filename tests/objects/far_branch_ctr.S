/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The line carried in CTR across the branch into .text.unlikely.
 * expect: violated: the line \d+
 * linker: unchecked
 * methods: null
 */
#define SET li r7, CHECK_LINE; mtctr r7
#define GET mfctr r7
#include "far_branch.h"
