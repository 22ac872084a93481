// SPDX-License-Identifier: BSD-2-Clause
// Copyright (c) 2026 The zelk authors

// The yardstick for the benchmarks: the plain single-pass loop, built with
// the same flags as the routine. It takes no null string.
extern "C" char *baseline_strrchr(const char *p, int ch);

extern "C" char *baseline_strrchr(const char *const p, const int ch)
{
	const unsigned char c = static_cast<unsigned char>(ch);
	const unsigned char *last = nullptr;
	for (auto *s = reinterpret_cast<const unsigned char *>(p);; ++s) {
		if (*s == c) last = s;
		if (*s == 0)
			return const_cast<char *>(
			    reinterpret_cast<const char *>(last));
	}
}
