/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * strrchr of protected visibility: a shared library that links the object
 * binds its own calls of strrchr to this routine, where a program that
 * defines one would have them call its own.
 * expect: refused: zelkns_strrchr of visibility PROTECTED
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.protected NAME(strrchr)
