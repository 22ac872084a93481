/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * An ELF header of FreeBSD's ABI (EI_OSABI 9), which no object for the
 * target has.
 * expect: refused: an ELF header that no relocatable PowerPC object has: osabi 9
 * edit: ident 7 9
 */
#include "shape.h"
#include "plain.h"
	plain_routine
