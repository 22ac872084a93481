/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * GCC's -mlongcall report in the kernel's form: kern_assert by an inline
 * PLT call of the absolute form, which ld puts into no shared library; in
 * a dynamically linked executable the call goes through its PLT entry.
 * expect: proved
 */
#include "shape.h"
#include "plain.h"
#include "linkage.h"
#include "longcall.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
.Lnull:
	b .Lreport
.Lend:
	.section .text.unlikely,"ax",@progbits
	.align 2
.Lreport:
	stwu r1, -16(r1)
	mflr r0
	li r7, CHECK_LINE
	stw r0, 20(r1)
	absolute_arguments
	crclr 6
	absolute_plt NAME(kern_assert)
	lwz r0, 20(r1)
	li r3, 0
	addi r1, r1, 16
	mtlr r0
	blr
