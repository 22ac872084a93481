/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */

/*
 * The kernel support library: what the kernel sees of it.
 *
 * These are the names the kernel uses. The library form of the kernel
 * (lib/libzelk) builds the same sources with a prefix on every external
 * symbol; its callers see the same declarations behind that prefix.
 *
 * C89 and every later C, and C++: a kernel includes it as it is.
 */
#ifndef LIBKERN_LIBKERN_H
#define LIBKERN_LIBKERN_H

/* The library's version; the build holds these to the tree's own. */
#define ZELK_VERSION_MAJOR 1
#define ZELK_VERSION_MINOR 3
#define ZELK_VERSION_PATCH 0

/*
 * The report of a failed kernel assertion, passed to kern_assert() with
 * the qualifier, the text of the condition, the source file and the line.
 */
#define KASSERT_FORMAT "kernel %sassertion \"%s\" failed: file \"%s\", line %d "

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Reports a failed assertion; provided by the kernel, not by this library.
 * Its format is printf's, which the compiler checks at every call.
 */
void kern_assert(const char *fmt, ...) __attribute__((__format__(__printf__, 1, 2)));

/*
 * The last byte of s equal to (unsigned char)c, the terminator included,
 * or null. rindex is the same function under its traditional name.
 */
char *strrchr(const char *s, int c);
char *rindex(const char *s, int c);

#ifdef __cplusplus
}
#endif

#endif
