// One call, for the instruction tracer (instruction_counts.py):
//
//   strrchr_trace_driver ours|baseline LENGTH PATTERN CH
//
// searches a string of LENGTH bytes, PATTERN repeated, for CH (a number in
// C notation); LENGTH -1 passes a null string. Prints the string's address
// and the index of the result, or "null".
#include "prefixed.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" char *baseline_strrchr(const char *p, int ch);

extern "C" void PREFIXED(kern_assert)(const char *, ...)
{
}

namespace
{
alignas(16) char text[65536 + 1];
}

int main(int argc, char **argv)
{
	if (argc != 5) {
		std::fprintf(stderr,
		             "usage: %s ours|baseline LENGTH PATTERN CH\n",
		             argv[0]);
		return 2;
	}
	const bool ours = std::strcmp(argv[1], "ours") == 0;
	const long length = std::strtol(argv[2], nullptr, 0);
	const char *const pattern = argv[3];
	const int ch = static_cast<int>(std::strtol(argv[4], nullptr, 0));
	const std::size_t period = std::strlen(pattern);
	if (length >= static_cast<long>(sizeof text) || period == 0) return 2;

	const char *s = nullptr;
	if (length >= 0) {
		for (long i = 0; i < length; ++i)
			text[i] = pattern[static_cast<std::size_t>(i) % period];
		text[length] = 0;
		s = text;
	}
	std::printf("string %#lx\n", reinterpret_cast<unsigned long>(s));
	const char *const r =
	    ours ? PREFIXED(strrchr)(s, ch) : baseline_strrchr(s, ch);
	if (r == nullptr)
		std::printf("result null\n");
	else
		std::printf("result %ld\n", static_cast<long>(r - s));
	return 0;
}
