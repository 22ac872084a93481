/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * stmw saves r28 to r31, but lmw restores only r29 to r31.
 * expect: violated: r28 kept
 */
#define SAVE stmw r28, 16(r1)
#define RESTORE lmw r29, 20(r1)
#include "saved.h"
