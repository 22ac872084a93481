/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * r28 to r31 saved by stmw and restored by lmw.
 * expect: proved
 */
#define SAVE stmw r28, 16(r1)
#define RESTORE lmw r28, 16(r1)
#include "saved.h"
