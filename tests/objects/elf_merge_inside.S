/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The qualifier "" taken as the format's own terminator, inside one of
 * the mergeable strings rather than at the start of one.
 * expect: refused: a string at \.rodata\.str1\.4\+0x\w+, not at the start of one of the section's mergeable strings
 */
#include "shape.h"
#include "plain.h"
	strings_section
	report_texts
	report_table qualifier=.Lqualifier-1
	plain_code
