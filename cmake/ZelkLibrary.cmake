# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# The forms in which the kernel support library's sources are built.
#
#   libkern_add_object(NAME SOURCE)  the kernel's own form: not
#                                    position-independent, the names as the
#                                    source spells them
#   libzelk_add_object(NAME SOURCE)  the library form of the kernel:
#                                    position-independent, SYMBOL_PREFIX on
#                                    every external symbol
#
# Each leaves <its binary folder>/NAME.o, records that path in the target's
# OBJECT_FILE property and its form (kernel or library) in ZELK_FORM
# (targets libkern_NAME and libzelk_NAME), and installs it, to the path
# under the prefix that the target's INSTALLED_FILE property holds.

include_guard(GLOBAL)
include(GNUInstallDirs)

# A tree's machine is fixed when it is first configured: a toolchain file
# given later to a tree that was set up for the host is never read, and the
# tree would build the host's objects under the target's name.
if(CMAKE_TOOLCHAIN_FILE AND NOT CMAKE_CROSSCOMPILING)
	message(FATAL_ERROR "${CMAKE_BINARY_DIR} is not cross-compiling, although "
		"it was given the toolchain file ${CMAKE_TOOLCHAIN_FILE}: the tree was "
		"first configured for the host, or the toolchain file names no target "
		"system. Delete the tree (make clean) and run make again.")
endif()

# Kept in the cache: a tree keeps the prefix it was last given.
set(SYMBOL_PREFIX "zelkns_" CACHE STRING
	"Prefix that the library form puts on every external symbol")
# It becomes part of C names, so it must be a C identifier itself.
if(NOT SYMBOL_PREFIX MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
	message(FATAL_ERROR "SYMBOL_PREFIX must match [A-Za-z_][A-Za-z0-9_]*, "
		"so that C can name the prefixed symbols; it is '${SYMBOL_PREFIX}'")
endif()
message(NOTICE "${CMAKE_BINARY_DIR}: SYMBOL_PREFIX=${SYMBOL_PREFIX}")
set(ZELK_SANITIZE "" CACHE STRING
	"Host builds: sanitizers for the objects and the tests (as -fsanitize=)")
option(ZELK_FUZZ "Host builds with clang: the objects carry libFuzzer's coverage, and the fuzz target is built" OFF)

# How kernel code is compiled, for every form. -nostdinc keeps it honest:
# no header but the kernel's own can be reached. The source root is mapped
# away so that __FILE__ reads as a path in the tree and the object does not
# depend on where the tree was checked out.
set(ZELK_KERNEL_FLAGS
	-std=c++20 -O2
	-ffreestanding -nostdinc -fno-builtin -fno-exceptions -fno-rtti
	-fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables
	-Wall -Wextra -Werror -Wconversion
	-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
	${ZELK_TARGET_FLAGS})
# The sanitizers, for the objects and the programs that test them alike.
set(ZELK_SANITIZE_FLAGS "")
if(ZELK_SANITIZE)
	set(ZELK_SANITIZE_FLAGS
		-fsanitize=${ZELK_SANITIZE} -fno-sanitize-recover=all)
	list(APPEND ZELK_KERNEL_FLAGS ${ZELK_SANITIZE_FLAGS})
endif()
if(ZELK_FUZZ)
	list(APPEND ZELK_KERNEL_FLAGS -fsanitize=fuzzer-no-link)
endif()

set(ZELK_KERNEL_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/sys/lib/libkern)

# Every object of every form; `make` builds this.
if(NOT TARGET zelk_objects)
	add_custom_target(zelk_objects)
endif()

# The prefix as a file, so that changing it rebuilds the prefixed objects.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/symbol_prefix.txt
	CONTENT "${SYMBOL_PREFIX}\n")

# Each form's code generation, on top of the kernel's: the kernel links its
# own form at fixed addresses (the toolchain may default to PIE, so both are
# turned off), and the library form is position-independent.
set(ZELK_KERNEL_FORM_FLAGS -fno-pic -fno-pie)
set(ZELK_LIBRARY_FORM_FLAGS -fPIC)

# zelk_compile_kernel_object(TARGET SOURCE [FLAGS...]): an object library
# built as kernel code, with FLAGS added.
function(zelk_compile_kernel_object target source)
	add_library(${target} OBJECT ${source})
	target_compile_options(${target} PRIVATE ${ZELK_KERNEL_FLAGS} ${ARGN})
	target_include_directories(${target} PRIVATE ${ZELK_KERNEL_INCLUDE_DIR})
endfunction()

function(_zelk_deliver target out subdir form)
	add_custom_target(${target} ALL DEPENDS ${out})
	get_filename_component(name ${out} NAME)
	set(destination ${CMAKE_INSTALL_LIBDIR}/${subdir})
	set_target_properties(${target} PROPERTIES OBJECT_FILE ${out}
		ZELK_FORM ${form} INSTALLED_FILE ${destination}/${name})
	add_dependencies(zelk_objects ${target})
	install(FILES ${out} DESTINATION ${destination})
endfunction()

function(libkern_add_object name source)
	set(compiled libkern_${name}_compile)
	set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
	zelk_compile_kernel_object(${compiled} ${source} ${ZELK_KERNEL_FORM_FLAGS})
	add_custom_command(OUTPUT ${out}
		COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_OBJECTS:${compiled}> ${out}
		DEPENDS ${compiled} $<TARGET_OBJECTS:${compiled}>
		VERBATIM)
	_zelk_deliver(libkern_${name} ${out} libkern kernel)
endfunction()

function(libzelk_add_object name source)
	set(compiled libzelk_${name}_compile)
	set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
	set(script ${CMAKE_SOURCE_DIR}/cmake/prefix_symbols.cmake)
	zelk_compile_kernel_object(${compiled} ${source} ${ZELK_LIBRARY_FORM_FLAGS})
	add_custom_command(OUTPUT ${out}
		COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOBJCOPY=${CMAKE_OBJCOPY}
			-DPREFIX=${SYMBOL_PREFIX} -DINPUT=$<TARGET_OBJECTS:${compiled}>
			-DMAP=${CMAKE_CURRENT_BINARY_DIR}/${name}.symbols -DOUTPUT=${out}
			-P ${script}
		DEPENDS ${compiled} $<TARGET_OBJECTS:${compiled}> ${script}
			${CMAKE_BINARY_DIR}/symbol_prefix.txt
		VERBATIM)
	_zelk_deliver(libzelk_${name} ${out} libzelk library)
endfunction()
