/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The latest match kept as its index, -1 for none, and the result p plus
 * it at the end.
 * expect: proved
 */
#define START 0
#define INDEX_RESULT
#define NONE -1
#include "index.h"
