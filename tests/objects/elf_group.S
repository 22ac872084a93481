/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The routine in a COMDAT group: ld keeps one group of each signature
 * among all the objects it links, so that another object's group of the
 * same name would take this one's place.
 * expect: refused: section \S+ is a group
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.section .text.zelk,"axG",@progbits,zelk_group,comdat
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
.Lnull:
	b .Lreport
.Lend:
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic
