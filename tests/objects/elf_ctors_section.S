/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The format in .ctors, whose words ld's startup code calls, each as a
 * constructor: the program jumps into the format's bytes before main.
 * expect: refused: data in section \.ctors, which ld does not link as the program's own data
 */
#include "shape.h"
#include "plain.h"
	strings_section .ctors, a, 0
	report_format
	strings_section
	report_qualifier
	report_condition
	report_file
	report_table
	plain_code
