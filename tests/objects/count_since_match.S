/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * Byte k read as one past the latest match and a count of the bytes since.
 * expect: proved
 */
#include "count_since_match.h"
