// SPDX-License-Identifier: BSD-2-Clause
// Copyright (c) 2026 The zelk authors

// Throughput of the host build against the plain loop, on strings with no
// match (the whole string is scanned) and with every byte a match.
#include "exported.h"

#include <benchmark/benchmark.h>

#include <string>

extern "C" char *baseline_strrchr(const char *p, int ch);

extern "C" void EXPORTED(kern_assert)(const char *, ...)
{
}

namespace
{

template <char *(*Search)(const char *, int)>
void search(benchmark::State &state, const char fill)
{
	const auto length = static_cast<std::size_t>(state.range(0));
	const std::string text(length, fill);
	for (auto _ : state) {
		const char *s = text.c_str();
		benchmark::DoNotOptimize(s);
		benchmark::DoNotOptimize(Search(s, 'a'));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
	                        static_cast<int64_t>(length + 1));
}

void ours_no_match(benchmark::State &state)
{
	search<EXPORTED(strrchr)>(state, 'x');
}
void baseline_no_match(benchmark::State &state)
{
	search<baseline_strrchr>(state, 'x');
}
void ours_all_match(benchmark::State &state)
{
	search<EXPORTED(strrchr)>(state, 'a');
}
void baseline_all_match(benchmark::State &state)
{
	search<baseline_strrchr>(state, 'a');
}

#define LENGTHS Arg(0)->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536)
BENCHMARK(ours_no_match)->LENGTHS;
BENCHMARK(baseline_no_match)->LENGTHS;
BENCHMARK(ours_all_match)->LENGTHS;
BENCHMARK(baseline_all_match)->LENGTHS;

} // namespace

BENCHMARK_MAIN();
