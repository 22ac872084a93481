# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# make           installs what is missing (as root; INSTALL_DEPS=no names
#                it instead, and installs nothing), then builds the objects;
#                every target below installs the packages that it needs
#                first, in the same way
# make check     builds and runs every test: on the target, for both
#                compilers, and on the host under the sanitizers and the fuzzer
# make bench     measures the routine: cycles on the target's timing models
#                and instruction counts, throughput ratios on the host
#                (BENCHMARKS.md); COMPILER=clang measures clang's object
# make fuzz      runs the fuzzer for FUZZ_SECONDS (default 60)
# make install   installs the objects and the headers under DESTDIR and prefix;
#                it installs no packages
# make uninstall removes what make install put there
# make dist      writes zelk-VERSION.tar.gz, the last commit's sources
# make distcheck builds, tests, installs and uninstalls that tarball
# make mutants   plants each fault of tests/mutants in a scratch copy and
#                runs the checks that it touches (TESTING.md)
# make prove-builds builds the kernel builds of tests/build_matrix.txt
#                through the make fragment, both compilers, and proves each
# make clean     removes build/; make distclean also the tarballs
# make help      lists the targets and the settings
#
# The settings are listed by make help, and in PROOF.md.

COMPILER ?= gcc
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
# Whether the setting $(1) was given, on the command line or in the
# environment, rather than left to its default.
given = $(filter-out undefined default,$(origin $(1)))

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

# The prefix is taken as typed: $(value) keeps a "$" from being expanded,
# so that it is refused rather than silently dropped. Make refuses that one
# itself, before any tree sees it, since make would expand it on the way;
# every other check is cmake's (cmake/ZelkLibrary.cmake), whose refusal
# leaves the tree with the last prefix it took. The value reaches cmake
# through the environment and a quoted expansion. Not given, it is not
# passed: each tree keeps the prefix in its cache.
symbol_prefix := $(value SYMBOL_PREFIX)
ifeq ($(call given,SYMBOL_PREFIX),)
prefix_setting :=
else ifeq ($(symbol_prefix),)
$(error SYMBOL_PREFIX is empty: the library form exists to carry a prefix; give one, such as SYMBOL_PREFIX=zelkns_, or leave the setting out to keep the tree's own)
else
ifneq ($(findstring $$,$(symbol_prefix)),)
$(error SYMBOL_PREFIX='$(symbol_prefix)' is refused: it must be a C identifier ([A-Za-z_][A-Za-z0-9_]*), so that C can name the prefixed symbols; the tree keeps the prefix it had)
endif
export ZELK_SYMBOL_PREFIX := $(symbol_prefix)
prefix_setting = "-DSYMBOL_PREFIX=$$ZELK_SYMBOL_PREFIX"
endif

# The source folder reaches cmake through the environment, like the prefix,
# so that a checkout path holding a "$", a quote or a blank is passed whole.
export ZELK_SOURCE_DIR := $(CURDIR)
# The toolchain file by its absolute path, which cmake reads the same from
# any folder. TOOLCHAIN=FILE names one's own for COMPILER's tree, taken as
# typed and made absolute by the shell; the flags that make the objects
# what they are are the build's own, so any file that names the compilers
# gives the same objects. A tree keeps the file it was first configured
# with, as cmake does: give it to a new tree (make clean first).
ifneq ($(call given,TOOLCHAIN),)
export ZELK_TOOLCHAIN := $(value TOOLCHAIN)
endif
toolchain_setting = $(if $(and $(call given,TOOLCHAIN),$(filter $(COMPILER),$(1))),"-DCMAKE_TOOLCHAIN_FILE=$$(realpath -m -- "$$ZELK_TOOLCHAIN")","-DCMAKE_TOOLCHAIN_FILE=$$ZELK_SOURCE_DIR/$(toolchain_$(1))")
target_settings = $(prefix_setting) $(call toolchain_setting,$(1)) \
	"-DZELK_PSIM_DIR=$$ZELK_SOURCE_DIR/$(build_psim)" $(install_dir_settings)
configure = cmake -S . -B $(1) $(2) >/dev/null
# Under make -jN the builds share make's job slots (the recipes that build
# are marked + so that they get them); otherwise they use every core. ctest
# is not make, so it takes its own count.
build_jobs = $(if $(findstring -j,$(MAKEFLAGS)),,-j $(JOBS))
export BUILD_JOBS = $(build_jobs)
export TEST_JOBS := $(JOBS)

# Where make install puts things: GNU's prefix, or PREFIX, which this
# Makefile took first; both mean the same, and they must agree when both
# are given. Each is taken as typed, a "$" included, as DESTDIR is. It must
# be absolute: a relative one would be taken from whatever folder cmake
# happens to run in.
ifneq ($(and $(call given,prefix),$(call given,PREFIX)),)
ifneq ($(value prefix),$(value PREFIX))
$(error prefix='$(value prefix)' and PREFIX='$(value PREFIX)' disagree: give one of them)
endif
endif
install_prefix := $(if $(call given,prefix),$(value prefix),$(if $(call given,PREFIX),$(value PREFIX),/usr/local))
ifeq ($(filter /%,$(firstword $(install_prefix))),)
$(error prefix (or PREFIX) must be an absolute path, not '$(install_prefix)': give the folder from /, such as prefix=/usr/local)
endif
# libdir, includedir, mandir and docdir become cmake's GNUInstallDirs settings, and
# the tree keeps them, as it keeps the prefix. A folder under the prefix is
# passed relative to it, so that the package stays movable; the prefix
# itself is given at install time.
under_prefix = $(if $(and $(filter 2,$(words $(install_prefix) $(1))),$(filter $(install_prefix)/%,$(1))),$(patsubst $(install_prefix)/%,%,$(1)),$(1))
install_dir_settings :=
define install_dir
ifneq ($(call given,$(1)),)
ifeq ($$($(1)),)
$$(error $(1) is empty: give a folder, such as $(1)=$(2))
endif
export ZELK_INSTALL_$(1) := $$(call under_prefix,$$($(1)))
install_dir_settings += "-DCMAKE_INSTALL_$(3)=$$$$ZELK_INSTALL_$(1)"
endif
endef
$(eval $(call install_dir,libdir,lib/powerpc-linux-gnu,LIBDIR))
$(eval $(call install_dir,includedir,include,INCLUDEDIR))
$(eval $(call install_dir,mandir,share/man,MANDIR))
$(eval $(call install_dir,docdir,share/doc/zelk,DOCDIR))
export ZELK_DESTDIR := $(value DESTDIR)
export ZELK_PREFIX := $(install_prefix)

# BUILD_TESTING=OFF builds the objects alone, which needs only the cross
# toolchain. Not given, a tree keeps what it was last configured with.
ifneq ($(call given,BUILD_TESTING),)
ifeq ($(filter ON OFF,$(BUILD_TESTING)),)
$(error BUILD_TESTING must be ON or OFF, not '$(BUILD_TESTING)')
endif
testing_setting := -DBUILD_TESTING=$(BUILD_TESTING)
tree_testing := $(BUILD_TESTING)
else
testing_setting :=
tree_testing := $(or $(shell sed -n 's/^BUILD_TESTING:BOOL=//p' $(TARGET_BUILD)/CMakeCache.txt 2>/dev/null),ON)
endif

# The package groups (tools/install-deps) that each target installs first,
# before anything else runs: the cross toolchain to build the objects, and
# the tests' tools only where tests are built. make install and make
# uninstall install none, and only say which is missing (--check).
deps_objects := build $(if $(filter clang,$(COMPILER)),clang)
deps_all := $(deps_objects) $(if $(filter OFF,$(tree_testing)),,test)
deps_check := build clang test
deps_bench := $(deps_objects) test bench
deps_fuzz := $(deps_check)
deps_distcheck := $(deps_check)
# The faults' copies run make check's trees and the bench's checks.
deps_mutants := $(deps_check) bench
deps_prove-builds := $(deps_check)
install_deps = @tools/install-deps $(deps_$@)

# INSTALL_DEPS=no installs no package, for every target, as in a build
# chroot: tools/install-deps, which reads it, names what is missing and the
# command that installs it, and fails.
ifneq ($(call given,INSTALL_DEPS),)
ifeq ($(filter yes no,$(INSTALL_DEPS)),)
$(error INSTALL_DEPS must be yes or no, not '$(INSTALL_DEPS)')
endif
export INSTALL_DEPS
endif

# make check's trees, each tested even when another fails. Every tree that
# has a check_ line here is run: CHECK_TREES on the command line runs a
# subset on purpose (tools/mutants does); otherwise a tree left out of it
# fails make check, so that one cannot go missing unseen.
check_gcc = tools/check-tree "GCC, target" $(build_gcc) -DBUILD_TESTING=ON $(call target_settings,gcc)
check_clang = tools/check-tree "clang, target" $(build_clang) -DBUILD_TESTING=ON $(call target_settings,clang)
check_host = tools/check-tree "clang, host" $(build_host) $(prefix_setting) $(HOST_FLAGS)
CHECK_TREES := gcc clang host
defined_trees := $(patsubst check_%,%,$(filter check_%,$(.VARIABLES)))
trees_chosen := $(filter command line,$(origin CHECK_TREES))

# Read from the one place that sets it, project() in CMakeLists.txt.
paren := (
VERSION := $(shell sed -n 's/^project$(paren)zelk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
dist_name := zelk-$(VERSION)
dist_tarball := $(dist_name).tar.gz
distcheck_dir := build/distcheck

.PHONY: all deps check bench fuzz install uninstall dist distcheck \
	mutants prove-builds clean distclean help

# The objects of COMPILER's tree. make install and make uninstall need
# nothing else, and install no package, but say which is missing; they
# configure only a tree that is new or given a setting, so that an install
# run as root leaves the tree's own files as they were.
configure_target = $(call configure,$(TARGET_BUILD),$(testing_setting) $(call target_settings,$(COMPILER)))
settings_given := $(foreach v,SYMBOL_PREFIX libdir includedir mandir docdir BUILD_TESTING TOOLCHAIN,$(call given,$(v)))
build_target = cmake --build $(TARGET_BUILD) --target zelk_objects $(build_jobs)
define build_objects
@tools/install-deps --check $(deps_objects)
$(if $(or $(settings_given),$(if $(wildcard $(TARGET_BUILD)/CMakeCache.txt),,new)),$(configure_target))
+$(build_target)
endef
# COMPILER's tree, configured with the settings given, and its objects.
define build_tree
$(configure_target)
+$(build_target)
endef

all:
	$(install_deps)
	$(build_tree)

deps:
	@tools/install-deps $(deps_all)

# One line a tree: its summary, or why it has none.
summary_ran = cat $(build_$(1))/check-summary.txt 2>/dev/null || \
	{ echo "$(build_$(1)): FAILED: it left no summary"; failed=1; };
summary_left_out = echo "$(build_$(1)): not run: CHECK_TREES leaves it out";
summary_missing = echo "$(build_$(1)): FAILED: not run: make check runs every tree, and CHECK_TREES in the Makefile lacks $(1)"; failed=1;
summary_of = $(call summary_$(if $(filter $(1),$(CHECK_TREES)),ran,$(if $(trees_chosen),left_out,missing)),$(1))
check:
	@test "$(BUILD_TESTING)" != OFF || { echo "make check runs the tests: it cannot take BUILD_TESTING=OFF" >&2; exit 1; }
	$(install_deps)
	+@failed=0; \
	$(foreach t,$(filter $(defined_trees),$(CHECK_TREES)),$(check_$(t)) || failed=1;) \
	echo; echo "make check:"; \
	$(foreach t,$(filter $(defined_trees),$(CHECK_TREES)) $(filter-out $(CHECK_TREES),$(defined_trees)),$(call summary_of,$(t))) \
	$(foreach t,$(filter-out $(defined_trees),$(CHECK_TREES)),echo "CHECK_TREES: FAILED: there is no tree $(t) (the trees: $(defined_trees))"; failed=1;) \
	exit $$failed

bench:
	$(install_deps)
	$(build_tree)
	+cmake --build $(TARGET_BUILD) --target bench $(build_jobs)
	$(call configure,$(HOST_BENCH_BUILD),$(prefix_setting) $(HOST_BENCH_FLAGS))
	+cmake --build $(HOST_BENCH_BUILD) --target bench $(build_jobs)

fuzz:
	$(install_deps)
	$(call configure,$(build_host),$(prefix_setting) $(HOST_FLAGS) -DZELK_FUZZ_SECONDS=$(FUZZ_SECONDS))
	+cmake --build $(build_host) --target fuzz $(build_jobs)

# DESTDIR and the prefix through the environment and quoted, so that blanks
# reach cmake whole.
install:
	$(build_objects)
	DESTDIR="$$ZELK_DESTDIR" cmake --install $(TARGET_BUILD) --prefix "$$ZELK_PREFIX"

# What make install puts there with these settings, listed by installing
# into a scratch folder, is removed from DESTDIR and prefix; then each
# folder that held it, while it is empty, up to the prefix, or up to
# DESTDIR when one is given (all that a staging folder holds was put there
# by installs). The prefix, or DESTDIR, itself is left.
uninstall_stage := $(TARGET_BUILD)/uninstall-stage
uninstall:
	$(build_objects)
	@rm -rf $(uninstall_stage)
	@DESTDIR="$$ZELK_SOURCE_DIR/$(uninstall_stage)" cmake --install $(TARGET_BUILD) --prefix "$$ZELK_PREFIX" >/dev/null
	@stage="$$ZELK_SOURCE_DIR/$(uninstall_stage)"; \
	dest=$${ZELK_DESTDIR%/}; top=$${dest:-$${ZELK_PREFIX%/}}; \
	find "$$stage" ! -type d | LC_ALL=C sort | while IFS= read -r staged; do \
		file=$$dest$${staged#"$$stage"}; \
		if [ -e "$$file" ] || [ -L "$$file" ]; then echo "rm $$file"; rm -f "$$file" || exit 1; fi; \
		dir=$${file%/*}; \
		while [ "$$dir" != "$$top" ] && [ "$${dir#"$$top"/}" != "$$dir" ] && rmdir "$$dir" 2>/dev/null; do \
			echo "rmdir $$dir"; dir=$${dir%/*}; \
		done; \
	done
	@rm -rf $(uninstall_stage)

# The last commit's files, in git's order, with its time and owner root:
# the same bytes every time, whoever runs it and whenever.
dist_archive = git -c tar.umask=022 archive --format=tar --prefix=$(dist_name)/ HEAD | gzip -n -9
define make_dist
@test -n "$(VERSION)" || { echo "make dist: no version in CMakeLists.txt's project()" >&2; exit 1; }
@git rev-parse --verify -q HEAD >/dev/null || { echo "make dist: it packs the last commit, and needs the git checkout" >&2; exit 1; }
@git diff --quiet HEAD || echo "make dist: the changes not committed are left out" >&2
$(dist_archive) >$(dist_tarball).part
@mv $(dist_tarball).part $(dist_tarball)
@echo "$(dist_tarball): $$(sha256sum <$(dist_tarball) | cut -d' ' -f1)"
endef
dist:
	$(make_dist)

# The tarball unpacked into a folder whose path holds a blank, a quote and
# a "$", as a user's checkout may; there it is built, tested, installed
# into a scratch DESTDIR and uninstalled, which must leave that empty.
distcheck_unpacked = $(distcheck_dir)/it's a \$$dir
distcheck:
	$(install_deps)
	$(make_dist)
	rm -rf $(distcheck_dir)
	mkdir -p "$(distcheck_unpacked)"
	tar -xzf $(dist_tarball) -C "$(distcheck_unpacked)"
	@$(dist_archive) | cmp -s - $(dist_tarball) || \
		{ echo "make distcheck: the tarball made again differs from $(dist_tarball)" >&2; exit 1; }
	+$(MAKE) -C "$(distcheck_unpacked)/$(dist_name)" JOBS=$(JOBS)
	+$(MAKE) -C "$(distcheck_unpacked)/$(dist_name)" check JOBS=$(JOBS)
	+$(MAKE) -C "$(distcheck_unpacked)/$(dist_name)" install DESTDIR="$(CURDIR)/$(distcheck_dir)/stage dir" prefix="/opt/z elk"
	test -f "$(distcheck_dir)/stage dir/opt/z elk/include/libzelk/libkern.h"
	+$(MAKE) -C "$(distcheck_unpacked)/$(dist_name)" uninstall DESTDIR="$(CURDIR)/$(distcheck_dir)/stage dir" prefix="/opt/z elk"
	@left=$$(find "$(distcheck_dir)/stage dir" -mindepth 1 2>/dev/null); \
	if [ -n "$$left" ]; then echo "make distcheck: make uninstall left:"; echo "$$left"; exit 1; fi
	rm -rf $(distcheck_dir)
	@echo "$(dist_tarball) is ready"

mutants:
	$(install_deps)
	@tools/mutants

# Every build of tests/build_matrix.txt, through the make fragment, by each
# target tree's compiler, with every proof of each object (make check
# proves a subset).
prove-builds:
	$(install_deps)
	$(call configure,$(build_gcc),-DBUILD_TESTING=ON $(call target_settings,gcc))
	$(call configure,$(build_clang),-DBUILD_TESTING=ON $(call target_settings,clang))
	@failed=0; for tree in $(build_gcc) $(build_clang); do \
		echo "$$tree:"; JOBS=$(JOBS) tests/build_matrix.sh all $$tree/tests/build_matrix.conf || failed=1; \
	done; exit $$failed

clean:
	rm -rf build

distclean: clean
	rm -f zelk-*.tar.gz zelk-*.tar.gz.part

help:
	@echo "Targets:"
	@echo "  make              installs the packages that are missing (as root, unless INSTALL_DEPS=no), builds the objects"
	@echo "  make check        builds and runs every test, in the trees gcc, clang and host"
	@echo "  make install      installs the objects, headers and package; installs no packages"
	@echo "  make uninstall    removes what make install put there, with the same settings"
	@echo "  make dist         writes $(dist_tarball) from the last commit, the same bytes each time"
	@echo "  make distcheck    builds, tests, installs and uninstalls that tarball"
	@echo "  make bench        the benchmarks (BENCHMARKS.md)"
	@echo "  make fuzz         the fuzzer, for FUZZ_SECONDS"
	@echo "  make mutants      plants the faults of tests/mutants and runs the checks (TESTING.md)"
	@echo "  make prove-builds builds every kernel build of tests/build_matrix.txt, both compilers, and proves each"
	@echo "  make clean        removes build/"
	@echo "  make distclean    removes build/ and the tarballs"
	@echo "  make help         this list"
	@echo "Settings:"
	@echo "  SYMBOL_PREFIX=p   the library form's prefix, a C identifier; the tree keeps it (zelkns_)"
	@echo "  COMPILER=clang    build, install and bench clang's objects (gcc)"
	@echo "  TOOLCHAIN=file    one's own toolchain file for COMPILER's tree, given to a new tree (the tree's own)"
	@echo "  BUILD_TESTING=OFF build the objects alone, with only the cross toolchain; the tree keeps it"
	@echo "  prefix=/path      where make install puts things, absolute; PREFIX is the same (/usr/local)"
	@echo "  DESTDIR=/path     a staging folder put before the prefix"
	@echo "  libdir=dir        the objects and the package, under the prefix unless absolute (lib);"
	@echo "                    for instance libdir=lib/powerpc-linux-gnu; the tree keeps it"
	@echo "  includedir=dir    the headers (include); the tree keeps it"
	@echo "  mandir=dir        the man pages (share/man); the tree keeps it"
	@echo "  docdir=dir        the licence and NEWS.md (share/doc/zelk); the tree keeps it"
	@echo "  INSTALL_DEPS=no   install no package, even as root: name what is missing, and fail"
	@echo "  JOBS=n            build and test jobs ($(JOBS) here)"
	@echo "  CHECK_TREES=...   make check runs only these trees (gcc clang host), as tools/mutants does"
	@echo "  FUZZ_SECONDS=n    how long make fuzz runs (60)"
