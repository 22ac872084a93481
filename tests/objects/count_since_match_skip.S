/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The count since the latest match from 1: the byte after each match is
 * never read.
 * expect: violated: the address of byte k
 */
#define RESTART 1
#include "count_since_match.h"
