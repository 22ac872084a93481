// SPDX-License-Identifier: BSD-2-Clause
// Copyright (c) 2026 The zelk authors
//
// strrchr, rindex: find the last occurrence of a byte in a string.
// char *strrchr(const char *p, int ch), *rindex(const char *p, int ch);
// Returns the address of the last byte of the string p that equals ch
// reduced to its low 8 bits (taken unsigned), or null when no byte does.
// The terminating NUL is part of the string, so a search for 0 (or 0x100,
// or any value whose low byte is 0) returns the terminator's address.
//
// Guarantees:
//  - Only the low 8 bits of ch count, and bytes compare unsigned.
//  - One forward pass: every byte up to and including the terminator is
//    loaded once, a byte at a time, and nothing after it is read, so a
//    string that ends on the last readable byte of memory is safe.
//  - No state, no lock and no call on the normal path: usable anywhere.
//  - A null p is reported through the kernel's kern_assert(); should that
//    return, the result is null and p is never read.
//
// rindex is a second symbol for the same body, not a wrapper. The library
// form builds this file as position-independent code and puts its prefix
// on every external symbol; nothing here names the prefix.

#include "libkern.h"

namespace
{
// The null report, below, out of line so that the normal path needs no
// frame and no GOT pointer. Its local symbol is named as C would name it.
char *report_null_string(int line) __asm__("report_null_string");
[[gnu::always_inline]] inline char *chars(const unsigned char *const s)
{
	return const_cast<char *>(reinterpret_cast<const char *>(s));
}
} // namespace

#if defined(__clang__) && defined(__OPTIMIZE__) && defined(__powerpc__)
// A tail branch, with the line in r3: clang makes no tail call on 32-bit
// PowerPC, and a call would cost every call a frame; optimised, it has none.
#define REPORT_NULL_STRING(line)                                               \
	{                                                                      \
		asm volatile("li 3,%0\n\tb report_null_string" : : "i"(line)); \
		__builtin_unreachable();                                       \
	}
// An empty asm barrier before a load: else clang keeps a second pointer.
#define OPAQUE(s) asm("" : "+r"(s))
#else
#define REPORT_NULL_STRING(line) return report_null_string(line)
#define OPAQUE(s)
#endif

extern "C" char *strrchr(const char *const p, const int ch)
{
	const unsigned c = static_cast<unsigned char>(ch);
	if (p == nullptr) REPORT_NULL_STRING(__LINE__);

	// s points at the byte in b. The first byte is read before any loop,
	// so every later read is b = *++s: no pointer before the string.
	const unsigned char *s = reinterpret_cast<const unsigned char *>(p);
	unsigned b = *s;

	// A search for 0 is a plain scan for the terminator.
	if (c == 0) {
		while (b != 0)
			b = *++s;
		return chars(s);
	}

	// Scans to the next match: true with s one past it and that byte in
	// b, false at the terminator. A byte's match compare issues while the
	// branch on its test for 0 waits, and is branched on beside the next
	// byte's load: on a core whose one integer unit takes loads and
	// compares alike, 4 cycles a byte instead of 5.
	// Inlined always, as is chars: else -O0, -Os and -Oz make them calls.
	const auto scan = [&s, &b, c]() __attribute__((always_inline)) {
		for (;;) {
			const bool match = b == c;
			if (b == 0) return false;
			OPAQUE(s);
			b = *++s;
			if (match) return true;
		}
	};
	// Written twice, once before the loop: a loop entered only at its head
	// is scheduled as one region, which is what lets the compiler issue the
	// match compare beside the test for 0.
	if (!scan()) return nullptr;
	// Two past the latest match, as an address: the result is past - 2.
	unsigned long past;
	for (;;) {
		// The byte after a match, tested as the scan tests a byte, so that
		// a lone match adds no compare and branch of its own; a second
		// match in a row enters the run, one compare a byte.
		const bool match = b == c;
		if (b == 0) return chars(s - 1);
		OPAQUE(s);
		b = *++s;
		past = reinterpret_cast<unsigned long>(s);
		if (match) {
			while (b == c)
				b = *++s;
			continue;
		}
		if (!scan()) break;
	}
	return reinterpret_cast<char *>(past - 2);
}

extern "C" [[gnu::alias("strrchr")]] char *rindex(const char *p, int ch);

namespace
{
// Returns the null result, so that strrchr reaches it by a tail call; used,
// since clang's tail branch names it only in asm.
[[gnu::cold, gnu::noinline, gnu::used]] char *report_null_string(const int line)
{
	kern_assert(KASSERT_FORMAT, "", "p != ((void *)0)", __FILE__, line);
	return nullptr;
}
} // namespace
