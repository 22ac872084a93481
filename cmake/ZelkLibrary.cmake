# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# The rules of the kernel support library's build: the flags that make each
# form's object what it is, the tools that rewrite it, and the forms in which
# the library's sources are built. They are decided here alone: a toolchain
# file names the compilers and the machine, and any one that names the same
# compilers gives the same objects. The flags and the prefix's rule are
# sys/lib/libkern's libkern.flags and prefix_symbols.sh, which a kernel's
# own make reads through libkern.mk too.
#
#   libkern_add_object(NAME SOURCE)  the kernel's own form: not
#                                    position-independent, the names as the
#                                    source spells them
#   libzelk_add_object(NAME SOURCE)  the library form of the kernel:
#                                    position-independent, ZELK_SYMBOL_PREFIX on
#                                    every external symbol
#   zelk_add_target(NAME DELIVERY INCLUDE_DIR)
#                                    zelk::NAME, the object that the target
#                                    DELIVERY delivers and its header's
#                                    folder, as the installed package names
#                                    them, for a project that takes this tree
#                                    in with add_subdirectory()
#
# Each form leaves <its binary folder>/NAME.o, records that path in the
# target's OBJECT_FILE property and its form (kernel or library) in
# ZELK_FORM (targets libkern_NAME and libzelk_NAME), and installs it, to the
# path under the prefix that the target's INSTALLED_FILE property holds.

include_guard(GLOBAL)
include(GNUInstallDirs)

# A tree's machine is fixed when it is first configured: a toolchain file
# given later to a tree that was set up for the host is never read, and the
# tree would build the host's objects under the target's name.
if(CMAKE_TOOLCHAIN_FILE AND NOT CMAKE_CROSSCOMPILING)
	message(FATAL_ERROR "${PROJECT_BINARY_DIR} is not cross-compiling, although "
		"it was given the toolchain file ${CMAKE_TOOLCHAIN_FILE}: the tree was "
		"first configured for the host, or the toolchain file names no target "
		"system. Delete the tree (make clean) and run make again.")
endif()

# Under add_subdirectory(), the parent's project is the objects' own: one
# for another processor, or whose pointers are not 32 bits wide, is refused
# by name, as the installed package refuses it (ZelkMachine.cmake). The
# tree's own build may be for the host, whose tests run the sources under
# the sanitizers.
if(NOT PROJECT_IS_TOP_LEVEL)
	include(${CMAKE_CURRENT_LIST_DIR}/ZelkMachine.cmake)
	if(NOT _zelk_refusal STREQUAL "")
		message(FATAL_ERROR "${_zelk_refusal}")
	endif()
endif()

# Kept in the cache: a tree keeps the prefix it was last given. Which
# prefixes the library form takes is sys/lib/libkern/prefix_symbols.sh's
# to say, for this build and a kernel's make alike.
set(ZELK_PREFIX_SCRIPT ${PROJECT_SOURCE_DIR}/sys/lib/libkern/prefix_symbols.sh)
execute_process(COMMAND sh ${ZELK_PREFIX_SCRIPT} default
	OUTPUT_VARIABLE _zelk_default_prefix OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(ZELK_SYMBOL_PREFIX "${_zelk_default_prefix}" CACHE STRING
	"Prefix that the library form puts on every external symbol")
execute_process(COMMAND sh ${ZELK_PREFIX_SCRIPT} check ZELK_SYMBOL_PREFIX
		"${ZELK_SYMBOL_PREFIX}"
	RESULT_VARIABLE _zelk_prefix_status ERROR_VARIABLE _zelk_prefix_refusal
	ERROR_STRIP_TRAILING_WHITESPACE)
# cmake keeps a value given with -D in the cache even when the configure
# then stops, and every later configure of the tree would stop on it too.
# So a refused prefix is put back to the last one the tree took, or taken
# out in a new tree (which then takes the default), before the configure
# stops: the next one, given no prefix, passes.
if(NOT _zelk_prefix_status EQUAL 0)
	if(DEFINED ZELK_ACCEPTED_SYMBOL_PREFIX)
		set_property(CACHE ZELK_SYMBOL_PREFIX PROPERTY VALUE "${ZELK_ACCEPTED_SYMBOL_PREFIX}")
	else()
		unset(ZELK_SYMBOL_PREFIX CACHE)
	endif()
	message(FATAL_ERROR "${_zelk_prefix_refusal}")
endif()
set(ZELK_ACCEPTED_SYMBOL_PREFIX "${ZELK_SYMBOL_PREFIX}" CACHE INTERNAL
	"The last prefix that the tree took")
# Said on the configure's standard output, with its other news: what a
# configure writes to stderr reads as a warning in a parent project's log.
message(STATUS "${PROJECT_BINARY_DIR}: ZELK_SYMBOL_PREFIX=${ZELK_SYMBOL_PREFIX}")
set(ZELK_SANITIZE "" CACHE STRING
	"Host builds: sanitizers for the objects and the tests (as -fsanitize=)")
option(ZELK_FUZZ "Host builds with clang: the objects carry libFuzzer's coverage, and the fuzz target is built" OFF)

# The flags of each form, as sys/lib/libkern/libkern.flags lists them (it
# says why of each), for this build and a kernel's make alike: the defaults
# and the code, and then the processor's, which a host build, testing the
# sources under the sanitizers, leaves out for the host's own code
# generation; and each form's code generation, on top of that.
set(ZELK_FLAGS_FILE ${PROJECT_SOURCE_DIR}/sys/lib/libkern/libkern.flags)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZELK_FLAGS_FILE})
file(STRINGS ${ZELK_FLAGS_FILE} _zelk_flag_lines REGEX "^[a-z]+ +[^ ]")
foreach(list defaults code powerpc kernel library)
	set(_zelk_flags_${list} "")
endforeach()
foreach(line IN LISTS _zelk_flag_lines)
	string(REGEX REPLACE "^([a-z]+) +(.*)$" "\\1;\\2" line "${line}")
	list(POP_FRONT line list flag)
	list(APPEND _zelk_flags_${list} ${flag})
endforeach()
set(ZELK_CODE_FLAGS ${_zelk_flags_defaults} ${_zelk_flags_code})
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(powerpc|ppc)$")
	list(APPEND ZELK_CODE_FLAGS ${_zelk_flags_powerpc})
elseif(CMAKE_CROSSCOMPILING)
	message(FATAL_ERROR "The kernel support library is built for 32-bit "
		"PowerPC, but the toolchain file names the processor "
		"'${CMAKE_SYSTEM_PROCESSOR}' (CMAKE_SYSTEM_PROCESSOR powerpc or ppc).")
endif()
set(ZELK_KERNEL_FORM_FLAGS ${_zelk_flags_kernel})
set(ZELK_LIBRARY_FORM_FLAGS ${_zelk_flags_library})

set(ZELK_KERNEL_INCLUDE_DIR ${PROJECT_SOURCE_DIR}/sys/lib/libkern)
# The build root and the source root are mapped away, so that __FILE__ and
# the debugging information of a -g build read as paths in the tree and in
# the build folder, and the object does not depend on where the tree was
# checked out or built. The source root comes last: GCC takes the last
# mapping that matches and clang the longest, so that a source is named
# from the source root by both, even in a checkout inside the build folder.
set(ZELK_PATH_FLAGS
	-ffile-prefix-map=${PROJECT_BINARY_DIR}=. -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)

set(ZELK_KERNEL_FLAGS ${ZELK_CODE_FLAGS} ${ZELK_PATH_FLAGS})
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

# The compiler as a command, its target included.
set(ZELK_CXX ${CMAKE_CXX_COMPILER} ${CMAKE_CXX_COMPILER_ARG1})
if(CMAKE_CXX_COMPILER_TARGET)
	list(APPEND ZELK_CXX --target=${CMAKE_CXX_COMPILER_TARGET})
endif()
# The binutils that rewrite the library form's symbols and that the tests
# read and link the objects with: the compiler's own, as it names them itself, so
# that they are the target's whatever the toolchain file says of binutils.
# A cross compiler that names none of its own has no binutils for its
# target installed.
foreach(tool nm objcopy readelf ld)
	string(TOUPPER ${tool} name)
	if(NOT ZELK_${name})
		execute_process(COMMAND ${ZELK_CXX} -print-prog-name=${tool}
			OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE
			RESULT_VARIABLE failed)
		if(NOT failed AND IS_ABSOLUTE "${path}" AND EXISTS "${path}")
			file(REAL_PATH ${path} path)
			set(ZELK_${name} ${path} CACHE FILEPATH
				"The ${tool} of the compiler's target")
		elseif(CMAKE_CROSSCOMPILING)
			message(FATAL_ERROR "${CMAKE_CXX_COMPILER} names no ${tool} of its "
				"own for its target (-print-prog-name=${tool} gives '${path}'): "
				"install the target's binutils, or name the tool with "
				"-DZELK_${name}=...")
		else()
			# The host's compiler may leave its binutils to the PATH.
			find_program(ZELK_${name} ${tool} REQUIRED)
		endif()
	endif()
endforeach()

# Every object of every form; `make` builds this.
if(NOT TARGET zelk_objects)
	add_custom_target(zelk_objects)
endif()

# The prefix as a file, so that changing it rebuilds the prefixed objects.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/symbol_prefix.txt
	CONTENT "${ZELK_SYMBOL_PREFIX}\n")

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
	zelk_compile_kernel_object(${compiled} ${source} ${ZELK_LIBRARY_FORM_FLAGS})
	add_custom_command(OUTPUT ${out}
		COMMAND sh ${ZELK_PREFIX_SCRIPT} rename ZELK_SYMBOL_PREFIX ${ZELK_SYMBOL_PREFIX}
			${ZELK_NM} ${ZELK_OBJCOPY} $<TARGET_OBJECTS:${compiled}> ${out}
		DEPENDS ${compiled} $<TARGET_OBJECTS:${compiled}> ${ZELK_PREFIX_SCRIPT}
			${PROJECT_BINARY_DIR}/symbol_prefix.txt
		VERBATIM)
	_zelk_deliver(libzelk_${name} ${out} libzelk library)
endfunction()

function(zelk_add_target name delivery include_dir)
	get_target_property(object ${delivery} OBJECT_FILE)
	add_library(zelk_${name} OBJECT IMPORTED GLOBAL)
	set_target_properties(zelk_${name} PROPERTIES
		IMPORTED_OBJECTS ${object}
		INTERFACE_INCLUDE_DIRECTORIES ${include_dir})
	# An imported target builds nothing: what links it waits for DELIVERY.
	add_dependencies(zelk_${name} ${delivery})
	add_library(zelk::${name} ALIAS zelk_${name})
endfunction()
