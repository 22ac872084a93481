/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * An .eh_frame whose FDE says it runs 64 bytes past the section's end.
 * expect: refused: \S+: \.eh_frame is malformed at 0x14 \(a record of length
 */
#include "shape.h"
#include "plain.h"
	plain_routine
#include "frame.h"
	eh_frame NAME(strrchr), .Lend - NAME(strrchr), 64
