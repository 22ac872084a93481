/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The ELF header flagged EF_PPC_RELOCATABLE, as -mrelocatable code is: ld
 * refuses to link it with objects that are not, such as the C library and
 * a kernel, whose code it would become.
 * edit: eflags 0x18000
 * expect: refused: the ELF header's flags 0x18000 \(EF_PPC_RELOCATABLE, EF_PPC_RELOCATABLE_LIB\)
 */
#include "shape.h"
#include "plain.h"
	plain_routine
