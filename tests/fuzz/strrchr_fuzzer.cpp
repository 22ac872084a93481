// SPDX-License-Identifier: BSD-2-Clause
// Copyright (c) 2026 The zelk authors

// libFuzzer target: strrchr against the plain model. The input's first
// byte picks the search value's high bits and its second the search byte;
// the rest, up to its first zero byte, is the string. The string is copied
// to the very end of an allocation of its own, so that AddressSanitizer
// stops any read past the terminator.
#include "exported.h"
#include "strrchr_model.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" void EXPORTED(kern_assert)(const char *, ...)
{
	std::abort(); // every string here is valid
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size)
{
	if (size < 2) return 0;
	static const std::uint32_t high_bits[] = {0, 0x100, 0xffffff00,
	                                          0x7fffff00};
	const int ch = static_cast<int>(high_bits[data[0] % 4] | data[1]);
	const std::uint8_t *const text = data + 2;
	std::size_t length = 0;
	while (length < size - 2 && text[length] != 0)
		++length;

	auto *const s = static_cast<unsigned char *>(std::malloc(length + 1));
	if (s == nullptr) return 0;
	std::memcpy(s, text, length);
	s[length] = 0;
	const auto *const p = reinterpret_cast<const char *>(s);
	const std::ptrdiff_t got = index_in(p, EXPORTED(strrchr)(p, ch));
	if (got != model_last_index(s, ch)) std::abort();
	std::free(s);
	return 0;
}
