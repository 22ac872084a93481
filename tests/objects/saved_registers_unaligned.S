/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * stmw and lmw at an address that is not word-aligned, which the
 * architecture leaves to an alignment interrupt or undefined results.
 * expect: refused: not known to be word-aligned
 */
#define SAVE stmw r28, 14(r1)
#define RESTORE lmw r28, 14(r1)
#include "saved.h"
