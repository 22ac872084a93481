// SPDX-License-Identifier: BSD-2-Clause
// Copyright (c) 2026 The zelk authors

// strrchr against the plain model on every short string and every search
// value, and on random strings of edge bytes at every alignment; run
// against the delivered object on the target.
#include "exported.h"
#include "strrchr_model.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

constexpr auto *search = &EXPORTED(strrchr);

// The search value c with its high bits set in the ways a caller may pass
// it: none, the next bit, all (a negative int), and a large positive int.
int with_high_bits(const unsigned c, const int way)
{
	switch (way) {
	case 0:
		return static_cast<int>(c);
	case 1:
		return static_cast<int>(0x100u + c);
	case 2:
		return static_cast<int>(0xffffff00u | c);
	default:
		return static_cast<int>(0x7fffff00u | c);
	}
}

// Searches s (terminated at s[length], followed by more bytes) for every
// search value in every way, and fails at the first few mismatches.
void check_every_search_value(const unsigned char *s, int length, int &failures)
{
	for (unsigned c = 0; c <= 255; ++c) {
		const std::ptrdiff_t want =
		    model_last_index(s, static_cast<int>(c));
		for (int way = 0; way < 4; ++way) {
			const int ch = with_high_bits(c, way);
			const auto *const p = reinterpret_cast<const char *>(s);
			const std::ptrdiff_t got = index_in(p, search(p, ch));
			if (got != want && ++failures <= 5)
				ADD_FAILURE()
				    << "length " << length << ", bytes "
				    << unsigned{s[0]} << ' ' << unsigned{s[1]}
				    << ", ch " << ch << ": index " << got
				    << ", expected " << want;
		}
	}
}

// Every string of length 0, 1 and 2 over the 255 non-zero bytes. The byte
// after the terminator repeats the string's last byte, so that a read past
// the end would find a later match.
TEST(Exhaustive, EveryStringOfLengthUpToTwoAndEverySearchValue)
{
	int failures = 0;
	unsigned char s[4] = {0, 0xaa, 0x55, 0};
	check_every_search_value(s, 0, failures);
	for (unsigned a = 1; a <= 255; ++a) {
		s[0] = static_cast<unsigned char>(a);
		s[1] = 0;
		s[2] = s[0];
		check_every_search_value(s, 1, failures);
		for (unsigned b = 1; b <= 255; ++b) {
			s[1] = static_cast<unsigned char>(b);
			s[2] = 0;
			s[3] = s[1];
			check_every_search_value(s, 2, failures);
		}
	}
	EXPECT_EQ(failures, 0);
}

// A small fixed-seed generator, so that a failure reproduces.
struct XorShift32 {
	std::uint32_t state;
	std::uint32_t next()
	{
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return state;
	}
};

// Random strings up to 64 bytes over an alphabet of signedness edges and
// the search byte itself, at every alignment from 0 to 7, each followed
// by the search byte after its terminator.
TEST(Random, EdgeBytesAtEveryAlignmentWithTheSearchByteAfterTheEnd)
{
	XorShift32 rng{0x2545f491u};
	constexpr int strings = 20000;
	int failures = 0;
	for (int n = 0; n < strings; ++n) {
		const auto c = static_cast<unsigned char>(rng.next());
		const unsigned char alphabet[] = {0x01, 'a',  0x7f,
		                                  0x80, 0xff, c};
		const unsigned length = rng.next() % 65;
		unsigned char text[64];
		for (unsigned i = 0; i < length; ++i) {
			unsigned char b =
			    alphabet[rng.next() % sizeof alphabet];
			text[i] = b != 0 ? b : 0xff; // c may be 0
		}
		const int ch =
		    with_high_bits(c, static_cast<int>(rng.next() % 4));
		for (unsigned align = 0; align < 8; ++align) {
			alignas(8) unsigned char buffer[8 + 64 + 2];
			unsigned char *const s = buffer + align;
			for (unsigned i = 0; i < length; ++i)
				s[i] = text[i];
			s[length] = 0;
			s[length + 1] = c;
			const auto *const p = reinterpret_cast<const char *>(s);
			const std::ptrdiff_t want = model_last_index(s, ch);
			const std::ptrdiff_t got = index_in(p, search(p, ch));
			if (got != want && ++failures <= 5)
				ADD_FAILURE()
				    << "string " << n << ", length " << length
				    << ", alignment " << align << ", ch " << ch
				    << ": index " << got << ", expected "
				    << want;
		}
	}
	EXPECT_EQ(failures, 0);
}

} // namespace

// kern_assert is never called here: every string is valid.
extern "C" void EXPORTED(kern_assert)(const char *, ...)
{
	ADD_FAILURE() << "kern_assert called for a valid string";
}
