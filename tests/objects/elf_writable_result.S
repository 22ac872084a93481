/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The null result read from .data, from a word that the object exports:
 * the file holds 0 there, but any code of the program may have written it.
 * expect: violated: a null result
 * symbols: unchecked
 * linker: unchecked
 * methods: null
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.data
	.align 2
	.globl NAME(null_result); .type NAME(null_result), @object; .size NAME(null_result), 4
NAME(null_result):
	.long 0
	plain_code result_word=NAME(null_result)
