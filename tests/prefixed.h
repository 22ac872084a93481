// The routine as the library form exports it: the kernel's names behind
// the build's SYMBOL_PREFIX, which the build passes in.
#ifndef ZELK_TESTS_PREFIXED_H
#define ZELK_TESTS_PREFIXED_H

#ifndef SYMBOL_PREFIX
#error "the build passes SYMBOL_PREFIX"
#endif

#define ZELK_PASTE2(a, b) a##b
#define ZELK_PASTE(a, b) ZELK_PASTE2(a, b)
#define PREFIXED(name) ZELK_PASTE(SYMBOL_PREFIX, name)

extern "C" {
char *PREFIXED(strrchr)(const char *p, int ch);
char *PREFIXED(rindex)(const char *p, int ch);
// Defined by each test program, in place of the kernel's.
void PREFIXED(kern_assert)(const char *fmt, ...);
}

#endif
