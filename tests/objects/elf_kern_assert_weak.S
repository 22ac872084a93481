/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * kern_assert a weak reference: where nothing defines it ld leaves its
 * address 0, and the report calls address 0.
 * expect: refused: zelkns_kern_assert is a WEAK reference
 * linker: unchecked
 */
#include "shape.h"
#include "plain.h"
	plain_routine
	.weak NAME(kern_assert)
