/* Prints the file name and the extension of each path it is given, and
 * what a null string makes the library report. */
#include <libzelk/libkern.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

/* The library reports a broken precondition here; a kernel would panic. */
void zelkns_kern_assert(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vprintf(fmt, ap);
	va_end(ap);
	printf("\n");
}

int main(int argc, char **argv)
{
	for (int i = 1; i < argc; ++i) {
		const char *const slash = zelkns_strrchr(argv[i], '/');
		const char *const name = slash != NULL ? slash + 1 : argv[i];
		const char *const dot = zelkns_rindex(name, '.');
		printf("%s: file name \"%s\", extension \"%s\", length %zu\n",
		       argv[i], name, dot != NULL ? dot : "",
		       (size_t)(zelkns_strrchr(argv[i], 0) - argv[i]));
	}
	const char *const none = zelkns_strrchr(NULL, '/');
	printf("a null string gives %s\n", none == NULL ? "null" : "a pointer");
	return 0;
}
