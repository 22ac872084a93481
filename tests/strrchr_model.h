/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */

// The answer the routine must give, written the plain way: an index-based
// loop over the bytes, sharing nothing with the routine's own code.
#ifndef ZELK_TESTS_STRRCHR_MODEL_H
#define ZELK_TESTS_STRRCHR_MODEL_H

#include <cstddef>

// The index of the last byte of the string s equal to ch's low byte, the
// terminator included, or -1 when there is none.
inline std::ptrdiff_t model_last_index(const unsigned char *const s,
                                       const int ch)
{
	const auto c = static_cast<unsigned char>(ch & 0xff);
	std::ptrdiff_t found = -1;
	for (std::ptrdiff_t i = 0;; ++i) {
		if (s[i] == c) found = i;
		if (s[i] == 0) return found;
	}
}

// The index of result within s, or -1 for null: the routine's answer in
// the model's terms.
inline std::ptrdiff_t index_in(const char *const s, const char *const result)
{
	return result == nullptr ? -1 : result - s;
}

#endif
