/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A right routine whose null path branches to the report through a local
 * symbol typed as an indirect function: ld sends that branch through a
 * stub that calls what the report returns at start-up, not to the report.
 * The reader refuses the symbol's type, and ld's own link would show
 * the stub too.
 * expect: refused: symbol report has type GNU_IFUNC
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
.Lnull:
	b report
.Lend:
	.type report, @gnu_indirect_function
report:
	report_pic
