/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */

// The routine under test, named as the object that the program links
// exports it: EXPORTED(strrchr), EXPORTED(rindex), and EXPORTED(kern_assert)
// for the program's own kern_assert.
#ifndef ZELK_TESTS_EXPORTED_H
#define ZELK_TESTS_EXPORTED_H

#ifdef ZELK_KERNEL_FORM

// The kernel's own form keeps the standard names, which the C library's
// headers declare too, and in C++ with other signatures. So the tests give
// the routine names of their own, bound to the object's symbols.
extern "C" {
char *kernel_form_strrchr(const char *p, int ch) __asm__("strrchr");
char *kernel_form_rindex(const char *p, int ch) __asm__("rindex");
void kernel_form_kern_assert(const char *fmt, ...) __asm__("kern_assert");
}
#define EXPORTED(name) kernel_form_##name

#else

// The library form: its callers' header, and the build's SYMBOL_PREFIX.
#include <libzelk/libkern.h>

#ifndef SYMBOL_PREFIX
#error "the build passes SYMBOL_PREFIX"
#endif
#define ZELK_PASTE2(a, b) a##b
#define ZELK_PASTE(a, b) ZELK_PASTE2(a, b)
#define EXPORTED(name) ZELK_PASTE(SYMBOL_PREFIX, name)

#endif

#endif
