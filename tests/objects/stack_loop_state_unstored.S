/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * Each pass first reads the byte's slot, which the path into the loop
 * stores only when c is not 0: the loop head is reached first with the
 * slot stored and then without, so that it holds the slot on no arrival.
 * The value read is never used. The bounded proof, which has no loop
 * heads, rejects it as well; the rule here is the loop head's.
 * expect: violated: reads only the stack bytes that it stored
 * methods: inductive
 */
#define ENTER cmpwi r4, 0; beq .Lskip; stw r5, 16(r1); b .Lloop; .Lskip: b .Lloop
#define PEEK lwz r7, 16(r1)
#include "stack_loop_state.h"
