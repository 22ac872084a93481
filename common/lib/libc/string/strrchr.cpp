// SPDX-License-Identifier: BSD-2-Clause
// Copyright (c) 2026 The zelk authors
//
// strrchr, rindex: find the last occurrence of a byte in a string.
// char *strrchr(const char *p, int ch), *rindex(const char *p, int ch);
// Returns the address of the last byte of the string p that equals ch
// reduced to its low 8 bits (taken unsigned), or null when no byte does.
// The terminating NUL is part of the string, so a search for 0 (or 0x100,
// or any value whose low byte is 0) returns the terminator's address.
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
// form builds this file as PIC, its prefix on every external symbol.

#include "libkern.h"

// Below: the null report, out of line (no frame or GOT pointer on the
// normal path) under the local name C would give it, and a cast.
static char *report_null_string(int line) __asm__("report_null_string");
[[gnu::always_inline]] static inline char *chars(const unsigned char *s);
#if defined(__clang__) && defined(__powerpc__) && defined(__OPTIMIZE__)
// The call in asm, framed on its own: clang makes no tail call here, and its
// call would frame every strrchr. LR goes in the caller's word: -O0 frames us.
#define REPORT_NULL_STRING(line)                                               \
	{                                                                      \
		asm volatile(                                                  \
		    "mflr 0\n\tstw 0,4(1)\n\tstwu 1,-16(1)\n\tli 3,%0\n\t"     \
		    "bl report_null_string\n\t"                                \
		    "addi 1,1,16\n\tlwz 0,4(1)\n\tmtlr 0"                      \
		    : : "i"(line)                                              \
		    : "r0", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10",   \
		      "r11", "r12", "ctr", "xer", "cr0", "cr1", "cr5", "cr6",  \
		      "cr7", "memory");                                        \
		return nullptr;                                                \
	}
// An empty asm barrier (see its uses), and the scan's match kept at its end.
#define OPAQUE(s) asm("" : "+r"(s))
#define KEEP_MATCH(b, match) b = match
#else
#define REPORT_NULL_STRING(line) return report_null_string(line)
#define OPAQUE(s)
#define KEEP_MATCH(b, match)
#endif

extern "C" char *strrchr(const char *const p, const int ch)
{
	const unsigned c = static_cast<unsigned char>(ch);
	if (p == nullptr) REPORT_NULL_STRING(__LINE__);

	// s points at the byte in b. The first byte is read before any loop,
	// so every later read is b = *++s: no pointer before the string.
	// The barrier on b: else clang narrows the scans' test for 0 to the
	// byte's low 8 bits, an andi. a byte where a compare would do.
	const unsigned char *s = reinterpret_cast<const unsigned char *>(p);
	unsigned b = *s;
	OPAQUE(b);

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
	// At the terminator, b is left as whether it matched: only a search
	// for 0 could, and the plain scan above takes those, so b stays 0 and
	// the result is the one without it. GCC's build leaves b alone; clang's
	// sets it all the same, since clang sinks a compare that only the next
	// byte reads below the branch on the test for 0, and then copies each
	// byte to keep it for the compare: 5 cycles a byte on the 601, not 4.
	// Inlined always, as is chars: else -O0, -Os and -Oz make them calls.
	const auto scan = [&s, &b, c]() __attribute__((always_inline)) {
		for (;;) {
			const bool match = b == c;
			if (b == 0) {
				KEEP_MATCH(b, match);
				return false;
			}
			OPAQUE(s);
			b = *++s;
			if (match) return true;
		}
	};
	// Written twice, once before the loop: a loop entered only at its head
	// is scheduled as one region, which is what lets the compiler issue the
	// match compare beside the test for 0.
#if defined(__clang__) && defined(__OPTIMIZE__)
	// Clang's build: the empty string is told apart first, in the gap
	// that the test for a search for 0 leaves before its branch, and the
	// scan is then entered at the load, the test for 0 closing the loop.
	// Its terminator returns null alone: a match there is a search for 0,
	// which the plain scan took, and clang, told so, keeps each compare
	// above its branch without the byte kept in b. The empty string then
	// costs li and blr after its branch, not the li, beqlr, mr of
	// KEEP_MATCH's exit.
	if (b == 0) return nullptr;
	for (bool match = b == c;;) {
		OPAQUE(s);
		b = *++s;
		if (match) break;
		match = b == c;
		if (b == 0) {
			if (match) __builtin_unreachable();
			return nullptr;
		}
	}
#else
	if (!scan()) return b != 0 ? chars(s) : nullptr;
#endif
	// Two past the latest match, as an address: the result is past - 2.
	unsigned long past;
	for (;;) {
		// The byte after a match, tested as the scan tests a byte, so
		// that a lone match adds no compare and branch of its own; a
		// second match in a row enters the run, one compare a byte.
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
	return b != 0 ? chars(s) : reinterpret_cast<char *>(past - 2);
}

// Returns the null result, so that GCC reaches it by a tail call; used,
// since clang's build names it only in asm. rindex is declared last, so
// that its two spellings move no line of the code above: the report's line
// and the line numbers of a -g build stay where they were.
[[gnu::cold, gnu::noinline, gnu::used]] static char *report_null_string(const int line)
{
	kern_assert(KASSERT_FORMAT, "", "p != ((void *)0)", __FILE__, line);
	return nullptr;
}

[[gnu::always_inline]] static inline char *chars(const unsigned char *const s)
{
	return const_cast<char *>(reinterpret_cast<const char *>(s));
}

// GCC finds strrchr nothrow in some builds (-mlongcall) and then wants its
// alias to say so; clang takes nothrow for noexcept, which libkern.h's
// declaration does not say.
#ifdef __clang__
extern "C" [[gnu::alias("strrchr")]] char *rindex(const char *p, int ch);
#else
extern "C" [[gnu::alias("strrchr"), gnu::nothrow]] char *rindex(const char *p,
                                                                int ch);
#endif
