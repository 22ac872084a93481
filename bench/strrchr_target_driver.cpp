// SPDX-License-Identifier: BSD-2-Clause
// Copyright (c) 2026 The zelk authors

// The program that the benchmarks run on the target: psim times it
// (cycle_counts.py) and qemu-ppc traces it (instruction_counts.py). It is
// freestanding, with its own _start, so that nothing runs but the case
// itself and the exit.
//
//   strrchr_target_driver ROUTINE CASE [LENGTH]
//
// ROUTINE  0: a stub that returns at once, the driver's own cost;
//          1: ours; 2: the baseline, built by this program's compiler;
//          3: the baseline built by the other compiler. A number, so that
//          choosing one costs the same cycles whichever it is.
// CASE     none, all, zero, alt: one call on a string of LENGTH bytes
//          ('x' repeated searched for 'a'; 'a' repeated; 'x' repeated
//          searched for 0; "xa" repeated searched for 'a');
//          end, middle: 'x' repeated searched for 'a', with one 'a' as
//          its last byte, or at LENGTH / 2 (none of the two when LENGTH
//          is 0);
//          workload: one call for each search of the everyday strings;
//          components: one call for each search of the path components;
//          null: one call with a null string (ours only).
//
// It exits with 0, or 1 if a result was wrong: the stub's results are
// not checked.
#include "exported.h"
#include "strrchr_model.h"

extern "C" char *baseline_strrchr(const char *p, int ch);
extern "C" char *other_baseline_strrchr(const char *p, int ch);

extern "C" void EXPORTED(kern_assert)(const char *, ...)
{
}

namespace
{

using search_fn = char *(const char *, int);

char *stub(const char *, int)
{
	return nullptr;
}

// Short everyday strings: paths, file names, dotted names. Each is
// searched for '/', '.', a byte it lacks and the terminator.
const char *const workload_strings[] = {
    "/usr/lib/powerpc-linux-gnu/libc.so.6",
    "/dev/null",
    "/etc/passwd",
    "kernel/sched/core.c",
    "vmlinux",
    "init.d",
    "com.example.service.name",
    "a.out",
    "libkern.so.1.2",
    "/",
    "",
    "README",
};
const int workload_bytes[] = {'/', '.', 'q', 0};

// Path components of 4 to 12 bytes, each searched for '/' and '.': what the
// kernel asks most often, for a name's extension or a path's last part.
const char *const component_strings[] = {
    "sbin",     "lib64",    "passwd",      "vmlinuz",
    "config.h", "Makefile", "libc.so.6",   "README.md",
    "init.d",   "hosts",    "sched",       "core.c",
    "fstab",    "x86_64",   "modules.dep", "id_rsa.pub",
};
const int component_bytes[] = {'/', '.'};

alignas(16) char text[65536 + 1];

bool same(const char *a, const char *b)
{
	for (; *a == *b; ++a, ++b)
		if (*a == 0) return true;
	return false;
}

unsigned long number(const char *s)
{
	unsigned long n = 0;
	for (; *s >= '0' && *s <= '9'; ++s)
		n = n * 10 + static_cast<unsigned long>(*s - '0');
	return n;
}

// Whether search(s, ch) gave the model's answer. Both are always computed
// and the search is called through a volatile pointer, so that the stub's
// run does all the work of the others but the search itself.
bool agrees(search_fn *const search, const char *const s, const int ch)
{
	search_fn *volatile const call = search;
	const char *volatile const got = call(s, ch);
	volatile const std::ptrdiff_t want =
	    model_last_index(reinterpret_cast<const unsigned char *>(s), ch);
	return index_in(s, got) == want;
}

// Whether every search of every string gave the model's answer.
template <unsigned long strings, unsigned long bytes>
bool agrees_on(search_fn *const search, const char *const (&s)[strings],
               const int (&ch)[bytes])
{
	bool ok = true;
	for (unsigned long i = 0; i < strings; ++i)
		for (unsigned long j = 0; j < bytes; ++j)
			if (!agrees(search, s[i], ch[j])) ok = false;
	return ok;
}

int run(search_fn *const search, const bool check, const char *const kind,
        const unsigned long length)
{
	bool ok = true;
	if (same(kind, "null")) {
		search_fn *volatile const call = search;
		return call(nullptr, 'a') == nullptr || !check ? 0 : 1;
	}
	if (same(kind, "workload")) {
		ok = agrees_on(search, workload_strings, workload_bytes);
		return ok || !check ? 0 : 1;
	}
	if (same(kind, "components")) {
		ok = agrees_on(search, component_strings, component_bytes);
		return ok || !check ? 0 : 1;
	}
	const char *pattern = "x";
	int ch = 'a';
	if (same(kind, "all")) pattern = "a";
	else if (same(kind, "zero")) ch = 0;
	else if (same(kind, "alt")) pattern = "xa";
	else if (!same(kind, "none") && !same(kind, "end") &&
	         !same(kind, "middle"))
		return 2;
	if (length >= sizeof text) return 2;
	const unsigned long period = pattern[1] == 0 ? 1 : 2;
	for (unsigned long i = 0; i < length; ++i)
		reinterpret_cast<volatile char *>(text)[i] = pattern[i % period];
	text[length] = 0;
	if (length != 0 && same(kind, "end")) text[length - 1] = 'a';
	if (length != 0 && same(kind, "middle")) text[length / 2] = 'a';
	return agrees(search, text, ch) || !check ? 0 : 1;
}

} // namespace

extern "C" int driver_main(const int argc, const char *const *const argv)
{
	if (argc < 3) return 2;
	search_fn *const routines[] = {stub, EXPORTED(strrchr), baseline_strrchr,
	                               other_baseline_strrchr};
	const unsigned long routine = number(argv[1]);
	const unsigned long length = argc > 3 ? number(argv[3]) : 0;
	if (routine >= sizeof routines / sizeof routines[0]) return 2;
	return run(routines[routine], routine != 0, argv[2], length);
}

#include "freestanding_start.h"
