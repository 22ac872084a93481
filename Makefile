# make           installs what is missing, then builds the objects
# make check     builds and runs every test: on the target, for both
#                compilers, and on the host under the sanitizers and the fuzzer
# make bench     measures the routine: cycles on the target's timing models
#                and instruction counts, throughput ratios on the host
#                (BENCHMARKS.md); COMPILER=clang measures clang's object
# make fuzz      runs the fuzzer for FUZZ_SECONDS (default 60)
# make install   installs the objects and the header under $(DESTDIR)$(PREFIX)
#
# SYMBOL_PREFIX=...   the prefix on the library form's symbols (the build's
#                     default, zelkns_, when not given)
# COMPILER=clang      make and make install use clang (build/powerpc-clang)

PREFIX ?= /usr/local
COMPILER ?= gcc
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory

build_gcc := build/powerpc
build_clang := build/powerpc-clang
toolchain_gcc := cmake/toolchain-powerpc-linux-gnu.cmake
toolchain_clang := cmake/toolchain-powerpc-linux-gnu-clang.cmake
ifeq ($(build_$(COMPILER)),)
$(error COMPILER is gcc or clang)
endif
TARGET_BUILD := $(build_$(COMPILER))

# The host: clang, for libFuzzer, with the sanitizers; benchmarks without.
HOST_BUILD := build/host
HOST_FLAGS := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DZELK_SANITIZE=address,undefined -DZELK_FUZZ=ON
# The host's benchmark: optimised, by the host's counterpart of COMPILER.
host_cxx_gcc := g++
host_cxx_clang := clang++
HOST_BENCH_BUILD := build/host-bench-$(COMPILER)
HOST_BENCH_FLAGS := -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(host_cxx_$(COMPILER))

prefix_setting = $(if $(SYMBOL_PREFIX),-DSYMBOL_PREFIX=$(SYMBOL_PREFIX),-USYMBOL_PREFIX)
configure = cmake -S . -B $(1) $(prefix_setting) $(2) >/dev/null
configure_target = $(call configure,$(build_$(1)),-DCMAKE_TOOLCHAIN_FILE=$(toolchain_$(1)))
test_tree = cmake --build $(1) -j $(JOBS) && ctest --test-dir $(1) --output-on-failure -j $(JOBS)

.PHONY: all deps check bench fuzz install clean

all: deps
	$(call configure_target,$(COMPILER))
	cmake --build $(TARGET_BUILD) --target zelk_objects -j $(JOBS)

deps:
	@tools/install-deps

check: all
	$(call configure_target,gcc)
	$(call test_tree,$(build_gcc))
	$(call configure_target,clang)
	$(call test_tree,$(build_clang))
	$(call configure,$(HOST_BUILD),$(HOST_FLAGS))
	$(call test_tree,$(HOST_BUILD))

bench: all
	@tools/install-deps bench
	cmake --build $(TARGET_BUILD) --target bench -j $(JOBS)
	$(call configure,$(HOST_BENCH_BUILD),$(HOST_BENCH_FLAGS))
	cmake --build $(HOST_BENCH_BUILD) --target bench -j $(JOBS)

fuzz: deps
	$(call configure,$(HOST_BUILD),$(HOST_FLAGS) -DZELK_FUZZ_SECONDS=$(FUZZ_SECONDS))
	cmake --build $(HOST_BUILD) --target fuzz -j $(JOBS)

install: all
	DESTDIR=$(DESTDIR) cmake --install $(TARGET_BUILD) --prefix $(PREFIX)

clean:
	rm -rf build
