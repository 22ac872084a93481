// SPDX-License-Identifier: BSD-2-Clause
// Copyright (c) 2026 The zelk authors

// One call of the delivered strrchr, for the load-order test
// (load_order.py), which traces it under qemu-ppc:
//
//   strrchr_trace_driver LENGTH PATTERN CH
//
// searches a string of LENGTH bytes, PATTERN repeated, for CH (a number in
// C notation). Prints the string's address and the index of the result, or
// "null".
#include "exported.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void EXPORTED(kern_assert)(const char *, ...)
{
}

namespace
{
alignas(16) char text[65536 + 1];
}

int main(int argc, char **argv)
{
	if (argc != 4) {
		std::fprintf(stderr, "usage: %s LENGTH PATTERN CH\n", argv[0]);
		return 2;
	}
	const long length = std::strtol(argv[1], nullptr, 0);
	const char *const pattern = argv[2];
	const int ch = static_cast<int>(std::strtol(argv[3], nullptr, 0));
	const std::size_t period = std::strlen(pattern);
	if (length < 0 || length >= static_cast<long>(sizeof text) || period == 0)
		return 2;

	for (long i = 0; i < length; ++i)
		text[i] = pattern[static_cast<std::size_t>(i) % period];
	text[length] = 0;
	std::printf("string %#lx\n", reinterpret_cast<unsigned long>(text));
	const char *const r = EXPORTED(strrchr)(text, ch);
	if (r == nullptr)
		std::printf("result null\n");
	else
		std::printf("result %ld\n", static_cast<long>(r - text));
	return 0;
}
