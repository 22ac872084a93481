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
//  - Only the low 8 bits of ch count: 0x162 searches for 'b', -1 for 0xff.
//  - Bytes compare as unsigned values, whatever the signedness of char.
//  - One forward pass: every byte up to and including the terminator is
//    loaded exactly once, one byte at a time, and nothing after the
//    terminator is read. A string that ends on the last readable byte of
//    memory is safe to search.
//  - No state, no allocation, no lock and no call on the normal path:
//    reentrant, usable in any context.
//  - A null p breaks the precondition and is reported through the
//    kernel's kern_assert(). Should that return, the result is null and p
//    is never read.
//
// rindex is not a wrapper: it is a second symbol for the same body, with
// the same address and size.
//
// This file serves the kernel support library as it stands. The library
// form of the kernel builds it once more as position-independent code and
// puts its prefix on every external symbol; nothing here names the prefix.

#include "libkern.h"

namespace
{
// The report of a null string, out of line so that the normal path needs
// no stack frame and no GOT pointer. It takes the line of the check, and
// returns the null result so that the caller reaches it by a tail call.
// Its local symbol is named here, as C would name it: nothing is mangled.
char *report_null_string(int line) __asm__("report_null_string");
[[gnu::cold, gnu::noinline]] char *report_null_string(const int line)
{
	kern_assert(KASSERT_FORMAT, "", "p != ((void *)0)", __FILE__, line);
	return nullptr;
}

[[gnu::always_inline]] inline char *chars(const unsigned char *const s)
{
	return const_cast<char *>(reinterpret_cast<const char *>(s));
}
} // namespace

extern "C" char *strrchr(const char *const p, const int ch)
{
	const unsigned c = static_cast<unsigned char>(ch);
	if (p == nullptr) return report_null_string(__LINE__);

	// s points at the byte in b. The first byte is read before any loop,
	// so every later read is b = *++s and no pointer before the string is
	// ever formed.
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
			b = *++s;
			if (match) return true;
		}
	};
	// Two past the latest match, as an address, and 2 while there is none:
	// the result is past - 2 with no test, null when nothing matched.
	unsigned long past = 2;
	// The scan and the run are each written twice, once before the loop:
	// a loop entered only at its head is scheduled as one region, which is
	// what lets the compiler issue the match compare beside the test for 0.
	if (scan()) {
		while (b == c) // a run of matches: one compare a byte
			b = *++s;
		for (;;) {
			// The byte that ended the run is known not to match:
			// test it for the end and step over it uncompared.
			if (b == 0) return chars(s - 1);
			b = *++s;
			past = reinterpret_cast<unsigned long>(s);
			if (!scan()) break;
			while (b == c)
				b = *++s;
		}
	}
	return reinterpret_cast<char *>(past - 2);
}

extern "C" [[gnu::alias("strrchr")]] char *rindex(const char *p, int ch);
