/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The condition in a code section, where an ADDR16_LO relocation patches
 * its third and fourth bytes: ld writes the low half of an address there,
 * and the report prints something else than the file holds.
 * expect: refused: a string at \.text\.condition\+0x0, in a section whose bytes relocations patch
 * methods: null
 * linker: unchecked
 */
#include "shape.h"
#include "plain.h"
	strings_section
	report_format
	report_qualifier
	report_file
	strings_section .text.condition, ax, 0
	report_condition
	.reloc .Lcondition + 2, R_PPC_ADDR16_LO, .Lformat
	report_table
	plain_code
