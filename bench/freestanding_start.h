// SPDX-License-Identifier: BSD-2-Clause
// Copyright (c) 2026 The zelk authors
//
// The entry of the bench's freestanding programs, which run under psim and
// under qemu-ppc alike and call driver_main(argc, argv). Included once, by
// the program's one source file.
#ifndef ZELK_BENCH_FREESTANDING_START_H
#define ZELK_BENCH_FREESTANDING_START_H

// psim starts a program with argc in r3 and argv in r4; qemu-ppc leaves r3
// at 0 and both on the stack, argc at 0(r1) and argv after it. Exit is
// system call 1, with the status in r3.
asm(".text\n"
    ".globl _start\n"
    "_start:\n"
    "	cmpwi 3, 0\n"
    "	bne 1f\n"
    "	lwz 3, 0(1)\n"
    "	addi 4, 1, 4\n"
    "1:	bl driver_main\n"
    "	li 0, 1\n"
    "	sc\n");

#endif
