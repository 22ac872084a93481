/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The calls that -mlongcall makes through CTR (after shape.h and
 * linkage.h): GCC's inline PLT call, the absolute form (lis, the kernel's
 * form) or the PIC one, and the null path's frame around a call.
 */

/* An inline PLT call of `callee` in the absolute form: its PLT entry's
 * address by lis and the low half, its word into CTR, the call. */
	.macro absolute_plt callee
	lis r11, 0
	.reloc .-2, R_PPC_PLT16_HA, \callee
	lwz r11, 0(r11)
	.reloc .-2, R_PPC_PLT16_LO, \callee
	mtctr r11
	.reloc .-4, R_PPC_PLTSEQ, \callee
	bctrl
	.reloc .-4, R_PPC_PLTCALL, \callee
	.endm

/* The report's arguments at their addresses (the kernel's form). */
	.macro absolute_arguments
	lis r3, .Lformat@ha
	addi r3, r3, .Lformat@l
	lis r4, .Lqualifier@ha
	addi r4, r4, .Lqualifier@l
	lis r5, .Lcondition@ha
	addi r5, r5, .Lcondition@l
	lis r6, .Lfile@ha
	addi r6, r6, .Lfile@l
	.endm

/* The null path's call of the report, in a frame of its own, whose null
 * result it returns. */
	.macro null_frame
	mflr r0
	stwu r1, -16(r1)
	stw r0, 20(r1)
	.endm

	.macro null_leave
	lwz r0, 20(r1)
	addi r1, r1, 16
	mtlr r0
	blr
	.endm
