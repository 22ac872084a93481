# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# make help lists the targets and the settings. Each one's line there is
# written once, here, as a comment that starts with "## ": a target's
# above its rule, a setting's where the setting is read.
#
# Every target installs the packages that it needs first, as root
# (INSTALL_DEPS=no names them instead, and installs nothing): plain make
# the cross toolchain alone, the targets that run tests their tools too.

## COMPILER=clang      build, install and bench clang's objects (gcc)
COMPILER ?= gcc
## FUZZ_SECONDS=n      how long make fuzz runs (60)
FUZZ_SECONDS ?= 60
## JOBS=n              build and test jobs (the cores)
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
# Whether the setting $(1) was given, on the command line or in the
# environment, rather than left to its default.
given = $(filter-out undefined default,$(origin $(1)))

# The trees of make check, by name, each with its folder and its title. The
# target trees are named after the COMPILER that builds them; the host tree
# is built by clang, for libFuzzer, with the sanitizers. tools/mutants reads
# this list from make trees.
TREES := gcc clang host
target_trees := gcc clang
build_gcc := build/powerpc
build_clang := build/powerpc-clang
build_host := build/host
title_gcc := GCC, target
title_clang := clang, target
title_host := clang, host
# GDB's simulator, for make bench: built once, for both target trees.
build_psim := build/psim
toolchain_gcc := cmake/toolchain-powerpc-linux-gnu.cmake
toolchain_clang := cmake/toolchain-powerpc-linux-gnu-clang.cmake
ifeq ($(filter $(target_trees),$(COMPILER)),)
$(error COMPILER must be gcc or clang, not '$(COMPILER)')
endif
TARGET_BUILD := $(build_$(COMPILER))
# The deliverable, the library form, with its header, and the kernel's own
# form, in each target tree; make says where they are.
deliverable := lib/libzelk/strrchr.o
deliverable_header := include/libzelk/libkern.h
kernel_form := sys/lib/libkern/strrchr.o

# The host tree: clang, for libFuzzer, with the sanitizers; its benchmarks
# are built without them, below.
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
## SYMBOL_PREFIX=p     the library form's prefix, a C identifier; the tree keeps it (zelkns_)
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
prefix_setting = "-DZELK_SYMBOL_PREFIX=$$ZELK_SYMBOL_PREFIX"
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
## TOOLCHAIN=file      one's own toolchain file for COMPILER's tree, given to a new tree (the tree's own)
ifneq ($(call given,TOOLCHAIN),)
export ZELK_TOOLCHAIN := $(value TOOLCHAIN)
endif
toolchain_setting = $(if $(and $(call given,TOOLCHAIN),$(filter $(COMPILER),$(1))),"-DCMAKE_TOOLCHAIN_FILE=$$(realpath -m -- "$$ZELK_TOOLCHAIN")","-DCMAKE_TOOLCHAIN_FILE=$$ZELK_SOURCE_DIR/$(toolchain_$(1))")
target_settings = $(prefix_setting) $(call toolchain_setting,$(1)) \
	"-DZELK_PSIM_DIR=$$ZELK_SOURCE_DIR/$(build_psim)" $(install_dir_settings)
# Each tree of make check as make check configures it: a target tree with
# its tests, whatever it was configured with before.
tree_settings = $(if $(filter $(target_trees),$(1)),-DBUILD_TESTING=ON $(call target_settings,$(1)),$(prefix_setting) $(HOST_FLAGS))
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
## prefix=/path        where make install puts things, absolute; PREFIX is the same (/usr/local)
## DESTDIR=/path       a staging folder put before the prefix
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
## libdir=dir          the objects and the package, under the prefix unless absolute (lib);
##                     for instance libdir=lib/powerpc-linux-gnu; the tree keeps it
## includedir=dir      the headers (include); the tree keeps it
## mandir=dir          the man pages (share/man); the tree keeps it
## docdir=dir          the licence and NEWS.md (share/doc/zelk); the tree keeps it
$(eval $(call install_dir,libdir,lib/powerpc-linux-gnu,LIBDIR))
$(eval $(call install_dir,includedir,include,INCLUDEDIR))
$(eval $(call install_dir,mandir,share/man,MANDIR))
$(eval $(call install_dir,docdir,share/doc/zelk,DOCDIR))
export ZELK_DESTDIR := $(value DESTDIR)
export ZELK_PREFIX := $(install_prefix)

# BUILD_TESTING=OFF builds the objects alone, which needs only the cross
# toolchain. Not given, a tree keeps what it was last configured with; a
# new tree has its tests, when their tools are there (plain make).
## BUILD_TESTING=OFF   build the objects alone, with only the cross toolchain; the tree keeps it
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
# the tests' tools only for the targets that run tests. make install and
# make uninstall install none, and only say which is missing (--check).
deps_objects := build $(if $(filter clang,$(COMPILER)),clang)
deps_all := $(deps_objects)
deps_install := --check $(deps_objects)
deps_uninstall := $(deps_install)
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
## INSTALL_DEPS=no     install no package, even as root: name what is missing, and fail
ifneq ($(call given,INSTALL_DEPS),)
ifeq ($(filter yes no,$(INSTALL_DEPS)),)
$(error INSTALL_DEPS must be yes or no, not '$(INSTALL_DEPS)')
endif
export INSTALL_DEPS
endif

# make check runs each tree of CHECK_TREES, even when another fails, and
# names each tree that it leaves out.
## CHECK_TREES=...     make check runs only these trees (gcc clang host), as tools/mutants does
CHECK_TREES := $(TREES)
ifneq ($(filter-out $(TREES),$(CHECK_TREES)),)
$(error CHECK_TREES names no tree $(filter-out $(TREES),$(CHECK_TREES)): the trees are $(TREES))
endif
ifeq ($(strip $(CHECK_TREES)),)
$(error CHECK_TREES is empty: name some of the trees, $(TREES))
endif

# Read from the one place that sets it, project() in CMakeLists.txt.
paren := (
VERSION := $(shell sed -n 's/^project$(paren)zelk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
dist_name := zelk-$(VERSION)
dist_tarball := $(dist_name).tar.gz
distcheck_dir := build/distcheck

.PHONY: all deps check bench fuzz install uninstall dist distcheck \
	mutants prove-builds clean distclean help trees

# COMPILER's objects, in its tree, which is configured only when it is new
# or given a setting, so that an install run as root leaves the tree's own
# files as they were. A tree that would have its tests, when their tools
# are missing, is configured without them, as BUILD_TESTING=OFF does, and
# make says so: only the targets that run tests need those tools.
settings_given := $(foreach v,SYMBOL_PREFIX libdir includedir mandir docdir BUILD_TESTING TOOLCHAIN,$(call given,$(v)))
define configure_objects
@testing='$(testing_setting)'; \
if [ -z "$$testing" ] && [ $(tree_testing) = ON ] && missing=$$(tools/install-deps --missing test) && [ -n "$$missing" ]; then \
	testing=-DBUILD_TESTING=OFF; \
	echo "make: $(TARGET_BUILD) is configured without its tests, as BUILD_TESTING=OFF does: their tools are missing ($$missing), and only the targets that run tests need them"; \
fi; \
$(call configure,$(TARGET_BUILD),$$testing $(call target_settings,$(COMPILER)))
endef
define build_objects
$(if $(or $(settings_given),$(if $(wildcard $(TARGET_BUILD)/CMakeCache.txt),,new)),$(configure_objects))
+cmake --build $(TARGET_BUILD) --target zelk_objects $(build_jobs)
endef
# make check and make bench run tests, in trees configured with them.
define needs_tests
@test "$(BUILD_TESTING)" != OFF || { echo "make $@ needs the tree's tests: it cannot take BUILD_TESTING=OFF" >&2; exit 1; }
endef

## make                builds the objects with the cross toolchain alone, and says where they are
all:
	$(install_deps)
	$(build_objects)
	@echo "make: the deliverable is $(TARGET_BUILD)/$(deliverable) (its header $(TARGET_BUILD)/$(deliverable_header)); the kernel's own form is $(TARGET_BUILD)/$(kernel_form)"

## make deps           installs the packages that plain make needs, and builds nothing
deps:
	@tools/install-deps $(deps_all)

## make check          builds and runs every test: on the target, for both compilers, and on the host under the sanitizers and the fuzzer
check:
	$(needs_tests)
	$(install_deps)
	+@failed=0; \
	$(foreach t,$(CHECK_TREES),tools/check-tree "$(title_$(t))" $(build_$(t)) $(call tree_settings,$(t)) || failed=1;) \
	echo; echo "make check:"; \
	$(foreach t,$(TREES),$(if $(filter $(t),$(CHECK_TREES)),cat $(build_$(t))/check-summary.txt 2>/dev/null || \
		{ echo "$(build_$(t)): FAILED: it left no summary"; failed=1; };,echo "$(build_$(t)): not run: CHECK_TREES leaves it out";)) \
	exit $$failed

## make bench          measures the routine: cycles on the target's timing models and instruction counts, throughput ratios on the host, and draws them as SVG into each tree's bench/figures; COMPILER=clang measures clang's objects
bench:
	$(needs_tests)
	$(install_deps)
	$(call configure,$(TARGET_BUILD),$(call tree_settings,$(COMPILER)))
	+cmake --build $(TARGET_BUILD) --target bench $(build_jobs)
	$(call configure,$(HOST_BENCH_BUILD),$(prefix_setting) $(HOST_BENCH_FLAGS))
	+cmake --build $(HOST_BENCH_BUILD) --target bench $(build_jobs)

# libFuzzer's own statistics, then one line: the verdict, and where its
# finds are.
fuzz_dir := $(build_host)/tests/fuzz
## make fuzz           runs the fuzzer for FUZZ_SECONDS, and ends with its verdict
fuzz:
	$(install_deps)
	$(call configure,$(build_host),$(call tree_settings,host) -DZELK_FUZZ_SECONDS=$(FUZZ_SECONDS))
	+@if cmake --build $(build_host) --target fuzz $(build_jobs); then \
		echo "make fuzz: passed: no input failed in $(FUZZ_SECONDS) s; the inputs it kept are in $(fuzz_dir)/corpus"; \
	else \
		echo "make fuzz: FAILED: the fuzzer stopped at an input that failed, or could not run; what it wrote (crash-*) is in $(fuzz_dir)"; exit 1; \
	fi

# DESTDIR and the prefix through the environment and quoted, so that blanks
# reach cmake whole.
## make install        installs the objects, the headers and the package under DESTDIR and prefix; it installs no packages
install:
	$(install_deps)
	$(build_objects)
	DESTDIR="$$ZELK_DESTDIR" cmake --install $(TARGET_BUILD) --prefix "$$ZELK_PREFIX"

# What make install puts there with these settings, listed by installing
# into a scratch folder, is removed from DESTDIR and prefix; then each
# folder that held it, while it is empty, up to the prefix, or up to
# DESTDIR when one is given (all that a staging folder holds was put there
# by installs). The prefix, or DESTDIR, itself is left.
uninstall_stage := $(TARGET_BUILD)/uninstall-stage
## make uninstall      removes what make install put there, with the same settings
uninstall:
	$(install_deps)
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
## make dist           writes zelk-VERSION.tar.gz from the last commit, the same bytes each time
dist:
	$(make_dist)

# The tarball unpacked into a folder whose path holds a blank, a quote and
# a "$", as a user's checkout may; there it is built, tested, installed
# into a scratch DESTDIR and uninstalled, which must leave that empty.
distcheck_unpacked = $(distcheck_dir)/it's a \$$dir
## make distcheck      builds, tests, installs and uninstalls that tarball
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

## make mutants        plants each fault of tests/mutants in a scratch copy and runs the checks that it touches; the log is build/mutants/faults.tsv
mutants:
	$(install_deps)
	@tools/mutants

# Every build of tests/build_matrix.txt, through the make fragment, by each
# target tree's compiler, with every proof of each object (make check
# proves a subset).
## make prove-builds   builds the kernel builds of tests/build_matrix.txt through the make fragment, both compilers, and proves each
prove-builds:
	$(install_deps)
	$(foreach t,$(target_trees),$(call configure,$(build_$(t)),$(call tree_settings,$(t))) &&) true
	@failed=0; for tree in $(foreach t,$(target_trees),$(build_$(t))); do \
		echo "$$tree:"; JOBS=$(JOBS) tests/build_matrix.sh all $$tree/tests/build_matrix.conf || failed=1; \
	done; exit $$failed

## make clean          removes build/
clean:
	rm -rf build

## make distclean      removes build/ and the tarballs
distclean: clean
	rm -f zelk-*.tar.gz zelk-*.tar.gz.part

# The lines of this file that start with "## ", targets first.
## make help           this list
help:
	@echo "Targets:"
	@sed -n 's/^## \(make\)/  \1/p' "$$ZELK_SOURCE_DIR/Makefile" | sed 's/zelk-VERSION/$(dist_name)/'
	@echo "Settings:"
	@sed -n '/^## make/d; s/^## /  /p' "$$ZELK_SOURCE_DIR/Makefile"

# For tools/mutants: make check's trees, one a line, the name, the folder,
# and whether it is a target tree (its name a COMPILER) or the host's.
## make trees          lists make check's trees: name, folder, target or host
trees:
	@$(foreach t,$(TREES),echo "$(t) $(build_$(t)) $(if $(filter $(t),$(target_trees)),target,host)";)
