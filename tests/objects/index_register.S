/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * Byte k read as p + an index register, lbzx, the index from 0.
 * expect: proved
 */
#define START 0
#include "index.h"
