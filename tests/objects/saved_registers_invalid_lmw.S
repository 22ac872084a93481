/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * lmw whose base, r29, is among the registers that it loads: an invalid
 * form, which qemu runs all the same.
 * expect: refused: lmw with rA 29 among the registers loaded
 */
#define SAVE stmw r28, 16(r1)
#define RESTORE mr r29, r1; .long 0xbb9d0010 /* lmw r28, 16(r29) */
#include "saved.h"
