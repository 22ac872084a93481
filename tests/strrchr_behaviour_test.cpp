// SPDX-License-Identifier: BSD-2-Clause
// Copyright (c) 2026 The zelk authors

// What strrchr and rindex return, run against the delivered object: on the
// target under the emulator, and natively under the sanitizers.
#include "exported.h"
#include "strrchr_model.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

constexpr auto *search = &EXPORTED(strrchr);
constexpr auto *search_rindex = &EXPORTED(rindex);

// Everything the routine passes to kern_assert, kept for the test to read.
struct AssertReport {
	int calls = 0;
	std::string format, qualifier, condition, file;
	int line = 0;
};
AssertReport reported;

// Two pages, the second inaccessible: a string placed with place() ends on
// the last readable byte, so any read past its terminator faults.
class GuardedPage
{
      public:
	GuardedPage()
	{
		void *const m = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE,
		                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (m == MAP_FAILED) std::abort();
		base_ = static_cast<unsigned char *>(m);
		if (mprotect(base_ + page_, page_, PROT_NONE) != 0)
			std::abort();
	}
	~GuardedPage()
	{
		munmap(base_, 2 * page_);
	}
	GuardedPage(const GuardedPage &) = delete;
	GuardedPage &operator=(const GuardedPage &) = delete;

	// Copies the n bytes at bytes and a terminator so that the terminator
	// is the page's last byte.
	const char *place(const void *bytes, std::size_t n)
	{
		unsigned char *const s = base_ + page_ - 1 - n;
		std::memcpy(s, bytes, n);
		s[n] = 0;
		return reinterpret_cast<const char *>(s);
	}
	std::size_t capacity() const
	{
		return page_ - 1;
	}
	const unsigned char *guard() const
	{
		return base_ + page_;
	}

      private:
	const std::size_t page_ =
	    static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
	unsigned char *base_;
};

} // namespace

extern "C" void EXPORTED(kern_assert)(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	++reported.calls;
	reported.format = fmt;
	reported.qualifier = va_arg(ap, const char *);
	reported.condition = va_arg(ap, const char *);
	reported.file = va_arg(ap, const char *);
	reported.line = va_arg(ap, int);
	va_end(ap);
}

namespace
{

struct Row {
	const char *what;
	std::string bytes; // the string, without its terminator
	int ch;
	std::ptrdiff_t index; // of the result, or -1 for null
};

const Row rows[] = {
    {"the last of two matches", "abcabc", 'b', 4},
    {"0 finds the terminator", "abcabc", 0, 6},
    {"only the low byte counts", "abcabc", 0x162, 4},
    {"no match is null", "abcabc", 'z', -1},
    {"the empty string holds no 'a'", "", 'a', -1},
    {"the empty string's terminator", "", 0, 0},
    {"a one-byte string", "a", 'a', 0},
    {"0x100 is the terminator", "abc", 0x100, 3},
    {"-1 is 0xff", "x\xffy\xff", -1, 3},
    {"255 is 0xff", "x\xffy\xff", 255, 3},
    {"0x80 compares unsigned", "\x80\x7f\x80\x7f", 0x80, 2},
    {"-128 is 0x80", "\x80\x7f\x80\x7f", -128, 2},
    {"0x7f beside 0x80", "\x80\x7f\x80\x7f", 0x7f, 3},
    {"-129 is 0x7f", "\x80\x7f\x80", -129, 1},
    {"INT_MIN's low byte is 0", "abc", -2147483647 - 1, 3},
    {"INT_MAX's low byte is 0xff", "a\xff", 2147483647, 1},
    {"a run of matches ends at its last", "baaab", 'a', 3},
    {"a match at the start only", "abbb", 'a', 0},
    {"a match at the end", "bbba", 'a', 3},
    {"every byte matches", "aaaaaaaaaaaaaaaaaaaa", 'a', 19},
};

TEST(Strrchr, TableOfCasesAtTheEndOfReadableMemory)
{
	GuardedPage page;
	reported = {};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		const char *const s =
		    page.place(row.bytes.data(), row.bytes.size());
		EXPECT_EQ(index_in(s, search(s, row.ch)), row.index);
		EXPECT_EQ(index_in(s, search_rindex(s, row.ch)), row.index);
	}
	EXPECT_EQ(reported.calls, 0) << "kern_assert called on a valid string";
}

TEST(Strrchr, EveryByteValueWhateverItsHighBits)
{
	GuardedPage page;
	for (int v = 1; v <= 255; ++v) {
		const auto b = static_cast<unsigned char>(v);
		const unsigned char other = v == 1 ? 2 : 1;
		const unsigned char bytes[] = {other, b, other, b, other};
		const char *const s = page.place(bytes, sizeof bytes);
		for (const int ch : {v, v | 0x100, v - 256, v | 0x7fffff00}) {
			SCOPED_TRACE(testing::Message()
			             << "byte " << v << ", ch " << ch);
			EXPECT_EQ(index_in(s, search(s, ch)), 3);
		}
	}
}

TEST(Strrchr, ByteAfterTheTerminatorIsNeverMatched)
{
	const char s[] = {'a', 'b', 'c', 0, 'b', 'c', 0};
	EXPECT_EQ(index_in(s, search(s, 'b')), 1);
	EXPECT_EQ(index_in(s, search(s, 'c')), 2);
	EXPECT_EQ(index_in(s, search(s, 0)), 3);
}

// Every length that fits the page is searched for a byte that is absent,
// one that is present, the last byte and the terminator; the guard page
// faults at once on any read past the terminator.
TEST(Strrchr, StringEndingOnTheLastReadableByte)
{
	GuardedPage page;
	std::string text;
	for (std::size_t i = 0; i < page.capacity(); ++i)
		text +=
		    static_cast<char>(1 + i * 7 % 250); // 1..250, never 0xff
	for (std::size_t n = 0; n <= page.capacity(); ++n) {
		const char *const s = page.place(text.data(), n);
		const auto *const u =
		    reinterpret_cast<const unsigned char *>(s);
		const int last = n > 0 ? u[n - 1] : 'a';
		for (const int ch : {0xff, 0, last, 1, 0x80}) {
			const std::ptrdiff_t want = model_last_index(u, ch);
			const char *const got = search(s, ch);
			if (index_in(s, got) != want) {
				ADD_FAILURE() << "length " << n << ", ch " << ch
				              << ": index " << index_in(s, got)
				              << ", expected " << want;
				return;
			}
		}
	}
}

TEST(GuardedPageDeathTest, ReadingPastTheTerminatorFaults)
{
	GTEST_FLAG_SET(death_test_style, "fast");
	GuardedPage page;
	EXPECT_DEATH(
	    {
		    const volatile unsigned char *g = page.guard();
		    (void)*g;
	    },
	    "");
}

TEST(Rindex, IsTheSameFunction)
{
	EXPECT_EQ(reinterpret_cast<void *>(search_rindex),
	          reinterpret_cast<void *>(search));
}

constexpr char assert_format[] =
    "kernel %sassertion \"%s\" failed: file \"%s\", line %d ";
static_assert(sizeof assert_format - 1 == 51, "the format has 51 characters");

TEST(NullString, ReportedOnceThroughKernAssertThenNull)
{
	for (const auto fn : {search, search_rindex}) {
		reported = {};
		EXPECT_EQ(fn(nullptr, 'a'), nullptr);
		EXPECT_EQ(reported.calls, 1);
		EXPECT_EQ(reported.format, assert_format);
		EXPECT_EQ(reported.qualifier, "");
		EXPECT_EQ(reported.condition, "p != ((void *)0)");
		EXPECT_EQ(reported.file, "common/lib/libc/string/strrchr.cpp");
		EXPECT_EQ(reported.line, 55);
	}
}

} // namespace
