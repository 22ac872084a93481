/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The index register from 1: the first byte is never read.
 * expect: violated: the address of byte k
 */
#define START 1
#include "index.h"
