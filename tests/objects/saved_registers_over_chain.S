/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * stmw's last word lands on the caller's back chain, above the frame: each
 * of its words is a store that the stack's rules judge.
 * expect: violated: stores only into its own frame
 */
#define SAVE stmw r28, 20(r1)
#define RESTORE lmw r28, 20(r1)
#include "saved.h"
