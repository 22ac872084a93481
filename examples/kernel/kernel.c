/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */

/* A kernel's own use of its support library, freestanding: it finds the
 * file name and the extension of two paths with strrchr and rindex, calls
 * strrchr with a null string to see the library's report, prints it all on
 * the console and stops. The console and the stop are Linux system calls
 * here, so that the program runs under qemu-ppc. */
#include <libkern.h>

#define NULL ((void *)0)

static char console[512];
static unsigned long used;

static void put(const char *s)
{
	while (*s != 0 && used < sizeof console)
		console[used++] = *s++;
}

static void put_number(long n)
{
	char digits[12];
	int i = 0;
	if (n < 0) {
		put("-");
		n = -n;
	}
	do
		digits[i++] = (char)('0' + n % 10);
	while ((n /= 10) != 0);
	while (i > 0) {
		const char digit[2] = {digits[--i], 0};
		put(digit);
	}
}

/* System call N with up to three arguments: number in r0, arguments from
 * r3, result in r3. */
static long syscall3(long n, long a, long b, long c)
{
	register long r0 __asm__("r0") = n;
	register long r3 __asm__("r3") = a;
	register long r4 __asm__("r4") = b;
	register long r5 __asm__("r5") = c;
	__asm__ volatile("sc"
	                 : "+r"(r0), "+r"(r3), "+r"(r4), "+r"(r5)
	                 :
	                 : "memory", "cr0", "ctr", "r6", "r7", "r8", "r9",
	                   "r10", "r11", "r12");
	return r3;
}

/* The kernel's report of a failed assertion: the format's %s and %d. */
void kern_assert(const char *fmt, ...)
{
	__builtin_va_list ap;
	__builtin_va_start(ap, fmt);
	for (const char *f = fmt; *f != 0; ++f) {
		if (f[0] == '%' && f[1] == 's') {
			put(__builtin_va_arg(ap, const char *));
			++f;
		} else if (f[0] == '%' && f[1] == 'd') {
			put_number(__builtin_va_arg(ap, int));
			++f;
		} else {
			const char c[2] = {*f, 0};
			put(c);
		}
	}
	__builtin_va_end(ap);
	put("\n");
}

static void describe(const char *path)
{
	const char *const slash = strrchr(path, '/');
	const char *const name = slash != NULL ? slash + 1 : path;
	const char *const dot = rindex(name, '.');
	put(path);
	put(": file name \"");
	put(name);
	put("\", extension \"");
	put(dot != NULL ? dot : "");
	put("\", length ");
	put_number(strrchr(path, 0) - path);
	put("\n");
}

__attribute__((noreturn)) void _start(void)
{
	describe("/usr/lib/powerpc-linux-gnu/libc.so.6");
	describe("vmlinux");
	const char *const none = strrchr(NULL, '/');
	put("a null string gives ");
	put(none == NULL ? "null" : "a pointer");
	put("\n");
	const long written = syscall3(4, 1, (long)console, (long)used);
	syscall3(1, written == (long)used ? 0 : 1, 0, 0);
	__builtin_unreachable();
}
