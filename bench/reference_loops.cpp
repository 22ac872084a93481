// SPDX-License-Identifier: BSD-2-Clause
// Copyright (c) 2026 The zelk authors

// Pinned loops for reference_cycles.py: small fixed instruction sequences,
// each scanning LENGTH bytes of 'x' up to a terminator, whose cycles a byte
// under each of psim's timing models follow from the model's tables. They
// check the simulator before the benchmark trusts it: a mend of its timing
// model that is changed, lost or reverted changes their cycles.
//
//   reference_loops LOOP LENGTH
//
// LOOP is the loop's number (1 to 4, in the order of reference_cycles.py's
// table); LENGTH is at most 1280. It exits with 0, or 2 on a wrong
// argument. Freestanding, with its own _start, like the benchmark's driver:
// nothing runs but the loop and its set-up, which costs the same cycles at
// every length.

// The loops, each called with r3 at the first byte. The set-up before the
// label and the return after the loop are fixed costs: the figures are
// differences between two lengths, so they drop out.
asm(".text\n"
    // 1: the branch reads the EQ bit of the compare just issued.
    ".globl reference_eq_branch\n"
    "reference_eq_branch:\n"
    "	addi 9, 3, -1\n"
    "1:	lbz 10, 1(9)\n"
    "	addi 9, 9, 1\n"
    "	cmpwi 10, 0\n"
    "	bne 1b\n"
    "	blr\n"
    // 2: the same, the branch reading the LT bit (byte >= 1 goes on).
    ".globl reference_lt_branch\n"
    "reference_lt_branch:\n"
    "	addi 9, 3, -1\n"
    "1:	lbz 10, 1(9)\n"
    "	addi 9, 9, 1\n"
    "	cmpwi 10, 1\n"
    "	bge 1b\n"
    "	blr\n"
    // 3: the compare into cr7, copied to cr6 by a CR logic instruction,
    // and the branch on cr6's LT bit.
    ".globl reference_cr_logic\n"
    "reference_cr_logic:\n"
    "	addi 9, 3, -1\n"
    "1:	lbz 10, 1(9)\n"
    "	addi 9, 9, 1\n"
    "	cmpwi 7, 10, 1\n"
    "	cror 24, 28, 28\n"
    "	bc 4, 24, 1b\n"
    "	blr\n"
    // 4: a load with update, as the routine's own scan loads.
    ".globl reference_load_update\n"
    "reference_load_update:\n"
    "	addi 9, 3, -1\n"
    "1:	lbzu 10, 1(9)\n"
    "	cmpwi 10, 0\n"
    "	bne 1b\n"
    "	blr\n"
    // The bytes: 'x' up to the longest length, whose terminator the
    // program writes at LENGTH.
    ".data\n"
    ".balign 16\n"
    ".globl reference_text\n"
    "reference_text:\n"
    "	.fill 1281, 1, 0x78\n"
    ".text\n");

extern "C" {
void reference_eq_branch(unsigned char *);
void reference_lt_branch(unsigned char *);
void reference_cr_logic(unsigned char *);
void reference_load_update(unsigned char *);
extern unsigned char reference_text[1281];
}

namespace
{

// Each byte read by an indexed load of its own, never the update form that
// a compiler picks for a walk along a string: psim's 601 with one
// write-back slot never retires a load with update, and that fault must
// show in the loops' cycles, not as a run that never ends.
unsigned long number(const char *const s)
{
	unsigned long n = 0;
	for (unsigned long i = 0;; ++i) {
		unsigned long c;
		asm("lbzx %0, %1, %2" : "=r"(c) : "b"(s), "r"(i) : "memory");
		if (c < '0' || c > '9') return n;
		n = n * 10 + (c - '0');
	}
}

} // namespace

extern "C" int driver_main(const int argc, const char *const *const argv)
{
	using loop_fn = void(unsigned char *);
	loop_fn *const loops[] = {reference_eq_branch, reference_lt_branch,
	                          reference_cr_logic, reference_load_update};
	if (argc != 3) return 2;
	const unsigned long loop = number(argv[1]);
	const unsigned long length = number(argv[2]);
	if (loop < 1 || loop > 4 || length >= sizeof reference_text) return 2;
	reference_text[length] = 0;
	loops[loop - 1](reference_text);
	return 0;
}

#include "freestanding_start.h"
