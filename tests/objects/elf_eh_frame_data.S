/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * An .eh_frame whose FDE covers the report's strings rather than code: the
 * unwinder would take data for the routine's code.
 * expect: refused: section \.eh_frame: R_PPC_REL32 at \.eh_frame\+0x1c against \.Lformat, which is not the object's code
 */
#include "shape.h"
#include "plain.h"
	plain_routine
#include "frame.h"
	eh_frame .Lformat, 8
