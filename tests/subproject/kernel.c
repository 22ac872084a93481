/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */

/* Calls the kernel's own form through zelk::libkern, from a freestanding
 * program of its own: it exits 0 when strrchr and rindex find what they
 * should, and 1 otherwise, or 2 if kern_assert is called. The exit is a
 * Linux system call, so that the program runs under qemu-ppc. */
#include <libkern.h>

static void stop(long status)
{
	register long r0 __asm__("r0") = 1; /* exit */
	register long r3 __asm__("r3") = status;
	__asm__ volatile("sc" : "+r"(r0), "+r"(r3) : : "memory", "cr0");
	for (;;)
		;
}

void kern_assert(const char *fmt, ...)
{
	(void)fmt;
	stop(2);
}

void _start(void)
{
	static const char path[] = "/boot/kernel.elf";
	const int found =
	    strrchr(path, '/') == path + 5 && rindex(path, '.') == path + 12 &&
	    strrchr(path, 0) == path + 16 && strrchr(path, 'z') == 0;
	stop(found ? 0 : 1);
}
