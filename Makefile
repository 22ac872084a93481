# make           installs what is missing, then builds the objects
# make check     builds and runs every test, on the target and on the host
# make install   installs the objects and the header under $(DESTDIR)$(PREFIX)
# make bench     measures the routine: instruction counts on the target,
#                throughput ratios on the host (BENCHMARKS.md)
#
# SYMBOL_PREFIX=...  the prefix on the library form's symbols (default zelkns_)

PREFIX ?= /usr/local
SYMBOL_PREFIX ?= zelkns_
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory

TARGET_BUILD := build/powerpc
HOST_BUILD := build/host
HOST_BENCH_BUILD := build/host-bench
HOST_SANITIZERS := address,undefined

configure = cmake -S . -B $(1) -DSYMBOL_PREFIX=$(SYMBOL_PREFIX) $(2) >/dev/null

.PHONY: all deps check bench install clean

all: deps
	$(call configure,$(TARGET_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-powerpc-linux-gnu.cmake)
	cmake --build $(TARGET_BUILD) --target zelk_objects -j $(JOBS)

deps:
	@tools/install-deps

check: all
	cmake --build $(TARGET_BUILD) -j $(JOBS)
	ctest --test-dir $(TARGET_BUILD) --output-on-failure -j $(JOBS)
	$(call configure,$(HOST_BUILD),-DZELK_SANITIZE=$(HOST_SANITIZERS))
	cmake --build $(HOST_BUILD) -j $(JOBS)
	ctest --test-dir $(HOST_BUILD) --output-on-failure -j $(JOBS)

bench: all
	cmake --build $(TARGET_BUILD) --target bench -j $(JOBS)
	$(call configure,$(HOST_BENCH_BUILD),)
	cmake --build $(HOST_BENCH_BUILD) --target bench -j $(JOBS)

install: all
	DESTDIR=$(DESTDIR) cmake --install $(TARGET_BUILD) --prefix $(PREFIX)

clean:
	rm -rf build
