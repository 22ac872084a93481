/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * .got2 with a global symbol on its first word: any object of the program
 * may name it and write there, so the format's address that the report
 * loads from it is no longer only what the linker and the loader wrote.
 * expect: violated: the format in r3
 * symbols: unchecked
 * methods: null
 */
#include "shape.h"
#include "plain.h"
	strings_section
	report_texts
	report_table_start
	.globl NAME(report_table); .type NAME(report_table), @object; .size NAME(report_table), 16
NAME(report_table):
	report_table_entries
	plain_code
