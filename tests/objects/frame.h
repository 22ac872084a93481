/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * An .eh_frame written out, as GNU as makes it of CFI directives: one CIE
 * (augmentation "zR", FDE addresses PC-relative) and one FDE, which covers
 * `range` bytes from `start`, and says `more` bytes past its own end.
 */
	.macro eh_frame start, range, more=0
	.section .eh_frame,"a",@progbits
	.align 2
.Lcie:
	.long .Lcie_end - .Lcie_id
.Lcie_id:
	.long 0
	.byte 1
	.string "zR"
	.uleb128 4
	.sleb128 -4
	.byte 65
	.uleb128 1
	.byte 0x1b
	.byte 0x0c, 1, 0
	.align 2
.Lcie_end:
	.long .Lfde_end - .Lfde_cie + \more
.Lfde_cie:
	.long .Lfde_cie - .Lcie
	.long \start - .
	.long \range
	.uleb128 0
	.align 2
.Lfde_end:
	.endm
