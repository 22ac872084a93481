/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * lmw whose base, r28, is the first register that it loads: an invalid
 * form all the same, which qemu runs as if the base were read first.
 * expect: refused: lmw with rA 28 among the registers loaded
 */
#define SAVE stmw r28, 16(r1)
#define RESTORE mr r28, r1; .long 0xbb9c0010 /* lmw r28, 16(r28) */
#include "saved.h"
