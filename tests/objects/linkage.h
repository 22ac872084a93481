/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The shapes of the objects that test the dynamic linker's rules: a plain
 * scan, right, and the null report as -fpic and -fno-plt make it (after
 * shape.h, whose strings they take).
 */

/* The scan, the null check first: the first byte read before the loop,
 * the next only after a non-zero one. Branches to `null` for p null. */
	.macro scan null
	cmpwi r3, 0
	clrlwi r4, r4, 24
	beq \null
	li r5, 0
	lbz r6, 0(r3)
.Lscan_loop\@:
	cmplw r6, r4
	bne .Lscan_next\@
	mr r5, r3
.Lscan_next\@:
	cmpwi r6, 0
	beq .Lscan_done\@
	lbzu r6, 1(r3)
	b .Lscan_loop\@
.Lscan_done\@:
	mr r3, r5
	blr
	.endm

/* The frame of a report, `got` the GOT pointer's register, computed as
 * `table` (the base symbol) + `bias` from the bcl's address. */
	.macro report_enter got, table, bias
	stwu r1, -16(r1)
	mflr r0
	bcl 20, 31, .Lenter_pc\@
.Lenter_pc\@:
	li r7, CHECK_LINE
	stw \got, 8(r1)
	mflr \got
	addis \got, \got, \table + \bias - .Lenter_pc\@@ha
	stw r0, 20(r1)
	addi \got, \got, \table + \bias - .Lenter_pc\@@l
	.endm

	.macro report_leave got
	lwz r0, 20(r1)
	lwz \got, 8(r1)
	li r3, 0
	addi r1, r1, 16
	mtlr r0
	blr
	.endm

/* The arguments from GOT entries, as -fpic loads them, through `got`. */
	.macro got_arguments got
	lwz r3, .Lformat@got(\got)
	lwz r4, .Lqualifier@got(\got)
	lwz r5, .Lcondition@got(\got)
	lwz r6, .Lfile@got(\got)
	.endm

/* The arguments from .got2, as -fPIC loads them, r30 at .LCTOC1. */
	.macro got2_arguments
	lwz r3, .Lgot_format - .LCTOC1(r30)
	lwz r4, .Lgot_qualifier - .LCTOC1(r30)
	lwz r5, .Lgot_condition - .LCTOC1(r30)
	lwz r6, .Lgot_file - .LCTOC1(r30)
	.endm

/* An inline PLT call of kern_assert (-fno-plt), its PLT entry's address
 * from r30 as the relocations' addend `bias` names the GOT pointer; the
 * word in `word`, which CTR takes. */
	.macro inline_plt bias, word=r11
	addis r11, r30, 0
	.reloc .-2, R_PPC_PLT16_HA, NAME(kern_assert) + \bias
	lwz \word, 0(r11)
	.reloc .-2, R_PPC_PLT16_LO, NAME(kern_assert) + \bias
	mtctr \word
	.reloc .-4, R_PPC_PLTSEQ, NAME(kern_assert) + \bias
	crclr 6
	bctrl
	.reloc .-4, R_PPC_PLTCALL, NAME(kern_assert) + \bias
	.endm
