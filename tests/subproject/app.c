/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */

/* Calls the library form through zelk::strrchr: the two names, the
 * terminator, the report of a null string, and the header's version. */
#include <libzelk/libkern.h>

#include <stdarg.h>
#include <stdio.h>

#define PASTE2(a, b) a##b
#define PASTE(a, b) PASTE2(a, b)
#define LIBZELK(name) PASTE(SYMBOL_PREFIX, name)

void LIBZELK(kern_assert)(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vprintf(fmt, ap);
	va_end(ap);
	printf("\n");
}

int main(void)
{
	static const char path[] = "/usr/lib/libzelk.a";
	printf("name %s\n", LIBZELK(strrchr)(path, '/') + 1);
	printf("extension %s\n", LIBZELK(rindex)(path, '.'));
	printf("length %d\n", (int)(LIBZELK(strrchr)(path, 0) - path));
	printf("null gives %s\n",
	       LIBZELK(strrchr)(NULL, '/') == NULL ? "null" : "a pointer");
	printf("version %d.%d.%d\n", ZELK_VERSION_MAJOR, ZELK_VERSION_MINOR,
	       ZELK_VERSION_PATCH);
	return 0;
}
