# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# make           installs what is missing, then builds the objects
# make check     builds and runs every test: on the target, for both
#                compilers, and on the host under the sanitizers and the fuzzer
# make bench     measures the routine: cycles on the target's timing models
#                and instruction counts, throughput ratios on the host
#                (BENCHMARKS.md); COMPILER=clang measures clang's object
# make fuzz      runs the fuzzer for FUZZ_SECONDS (default 60)
# make install   installs the objects and the header under $(DESTDIR)$(PREFIX)
# make mutants   plants each fault of tests/mutants in a scratch copy and
#                runs the checks that it touches (TESTING.md)
#
# SYMBOL_PREFIX=...   the prefix on the library form's symbols; a tree keeps
#                     the one it was last given (zelkns_ at first)
# COMPILER=clang      make and make install use clang (build/powerpc-clang)

PREFIX ?= /usr/local
COMPILER ?= gcc
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory

build_gcc := build/powerpc
build_clang := build/powerpc-clang
# GDB's simulator, for make bench: built once, for both target trees.
build_psim := build/psim
toolchain_gcc := cmake/toolchain-powerpc-linux-gnu.cmake
toolchain_clang := cmake/toolchain-powerpc-linux-gnu-clang.cmake
ifeq ($(build_$(COMPILER)),)
$(error COMPILER must be gcc or clang, not '$(COMPILER)')
endif
TARGET_BUILD := $(build_$(COMPILER))

# The host: clang, for libFuzzer, with the sanitizers; benchmarks without.
build_host := build/host
HOST_FLAGS := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DZELK_SANITIZE=address,undefined -DZELK_FUZZ=ON
# The host's benchmark: optimised, by the host's counterpart of COMPILER.
host_cxx_gcc := g++
host_cxx_clang := clang++
HOST_BENCH_BUILD := build/host-bench-$(COMPILER)
HOST_BENCH_FLAGS := -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(host_cxx_$(COMPILER))

# The prefix reaches cmake through the environment and a quoted expansion,
# so that the build sees the value as given, blanks and quotes included,
# and its check can refuse it by name. Not given, it is not passed: each
# tree keeps the prefix in its cache. Given empty, it is refused here, where
# cmake would not see it.
ifeq ($(origin SYMBOL_PREFIX),undefined)
prefix_setting :=
else ifeq ($(SYMBOL_PREFIX),)
$(error SYMBOL_PREFIX is empty: the library form exists to carry a prefix; give one, such as SYMBOL_PREFIX=zelkns_, or leave the setting out to keep the tree's own)
else
export ZELK_SYMBOL_PREFIX := $(SYMBOL_PREFIX)
prefix_setting = "-DSYMBOL_PREFIX=$$ZELK_SYMBOL_PREFIX"
endif
# The toolchain file by its absolute path, which cmake reads the same from
# any folder.
target_settings = $(prefix_setting) "-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/$(toolchain_$(1))" \
	"-DZELK_PSIM_DIR=$(CURDIR)/$(build_psim)"
configure = cmake -S . -B $(1) $(2) >/dev/null
# Under make -jN the builds share make's job slots (the recipes that build
# are marked + so that they get them); otherwise they use every core. ctest
# is not make, so it takes its own count.
build_jobs = $(if $(findstring -j,$(MAKEFLAGS)),,-j $(JOBS))
export BUILD_JOBS = $(build_jobs)
export TEST_JOBS := $(JOBS)

# make check's trees, each tested even when another fails.
check_gcc = tools/check-tree "GCC, target" $(build_gcc) $(call target_settings,gcc)
check_clang = tools/check-tree "clang, target" $(build_clang) $(call target_settings,clang)
check_host = tools/check-tree "clang, host" $(build_host) $(prefix_setting) $(HOST_FLAGS)
CHECK_TREES := gcc clang host

.PHONY: all deps check bench fuzz install mutants clean

all: deps
	$(call configure,$(TARGET_BUILD),$(call target_settings,$(COMPILER)))
	+cmake --build $(TARGET_BUILD) --target zelk_objects $(build_jobs)

deps:
	@tools/install-deps

check: all
	+@failed=0; \
	$(foreach t,$(CHECK_TREES),$(check_$(t)) || failed=1;) \
	echo; echo "make check:"; \
	$(foreach t,$(CHECK_TREES),cat $(build_$(t))/check-summary.txt 2>/dev/null || \
		echo "$(build_$(t)): FAILED: it left no summary";) \
	exit $$failed

bench: all
	@tools/install-deps bench
	+cmake --build $(TARGET_BUILD) --target bench $(build_jobs)
	$(call configure,$(HOST_BENCH_BUILD),$(prefix_setting) $(HOST_BENCH_FLAGS))
	+cmake --build $(HOST_BENCH_BUILD) --target bench $(build_jobs)

fuzz: deps
	$(call configure,$(build_host),$(prefix_setting) $(HOST_FLAGS) -DZELK_FUZZ_SECONDS=$(FUZZ_SECONDS))
	+cmake --build $(build_host) --target fuzz $(build_jobs)

# Both through the environment and quoted, so that blanks reach cmake whole.
export ZELK_DESTDIR := $(DESTDIR)
export ZELK_PREFIX := $(PREFIX)
install: all
	DESTDIR="$$ZELK_DESTDIR" cmake --install $(TARGET_BUILD) --prefix "$$ZELK_PREFIX"

mutants: deps
	@tools/mutants

clean:
	rm -rf build
