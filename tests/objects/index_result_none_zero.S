/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The latest match kept as its index, with 0 for none: a match at the
 * first byte alone is taken for none.
 * expect: violated: the result
 */
#define START 0
#define INDEX_RESULT
#define NONE 0
#include "index.h"
