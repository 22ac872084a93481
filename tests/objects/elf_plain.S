/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain loop in .text and its null report in .text.unlikely, as the
 * objects beside it that change one thing in how it is linked have them.
 * expect: proved
 */
#include "shape.h"
#include "plain.h"
	plain_routine
