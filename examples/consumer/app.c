/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */

/* Prints the file name and the extension of each path it is given, and
 * what a null string makes the library report.
 *
 * The library's names carry the prefix that its build was given. The CMake
 * package passes it (zelk_SYMBOL_PREFIX, as SYMBOL_PREFIX); built by hand,
 * the program takes the default, zelkns_, unless told otherwise with
 * -DSYMBOL_PREFIX=... */
#include <libzelk/libkern.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#ifndef SYMBOL_PREFIX
#define SYMBOL_PREFIX zelkns_
#endif
#define PASTE2(a, b) a##b
#define PASTE(a, b) PASTE2(a, b)
#define LIBZELK(name) PASTE(SYMBOL_PREFIX, name)

/* The library reports a broken precondition here; a kernel would panic. */
void LIBZELK(kern_assert)(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vprintf(fmt, ap);
	va_end(ap);
	printf("\n");
}

int main(int argc, char **argv)
{
	for (int i = 1; i < argc; ++i) {
		const char *const slash = LIBZELK(strrchr)(argv[i], '/');
		const char *const name = slash != NULL ? slash + 1 : argv[i];
		const char *const dot = LIBZELK(rindex)(name, '.');
		printf("%s: file name \"%s\", extension \"%s\", length %zu\n",
		       argv[i], name, dot != NULL ? dot : "",
		       (size_t)(LIBZELK(strrchr)(argv[i], 0) - argv[i]));
	}
	const char *const none = LIBZELK(strrchr)(NULL, '/');
	printf("a null string gives %s\n", none == NULL ? "null" : "a pointer");
	return 0;
}
