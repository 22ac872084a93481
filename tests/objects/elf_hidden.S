/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * strrchr of hidden visibility: a shared library that links the object
 * does not export it.
 * expect: refused: zelkns_strrchr of visibility HIDDEN
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.hidden NAME(strrchr)
