# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# Programs that test or measure the delivered objects.
include_guard(GLOBAL)

# The target's test programs run under qemu-ppc, which the toolchain file
# names as the emulator (cmake/toolchain-powerpc-linux-gnu.cmake does);
# without one, CTest would run PowerPC programs on the host.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
	message(FATAL_ERROR "The tests run the target's programs under qemu-ppc, "
		"but the toolchain file ${CMAKE_TOOLCHAIN_FILE} names no "
		"CMAKE_CROSSCOMPILING_EMULATOR. Name it there, as "
		"cmake/toolchain-powerpc-linux-gnu.cmake does: "
		"set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L /usr/powerpc-linux-gnu), "
		"or on the command line, "
		"-DCMAKE_CROSSCOMPILING_EMULATOR='qemu-ppc;-L;/usr/powerpc-linux-gnu'; "
		"or build the objects alone, with -DBUILD_TESTING=OFF.")
endif()

# The scripts' interpreter. The proofs import z3 and unicorn, which Debian
# installs (python3-z3, python3-unicorn) for its own interpreter alone, so
# the first of the python3 found on PATH and Debian's /usr/bin/python3 that
# imports both is taken; configuring stops when neither does.
set(ZELK_PYTHON_EXECUTABLE "")
foreach(candidate IN ITEMS ${Python3_EXECUTABLE} /usr/bin/python3)
	execute_process(COMMAND ${candidate} -c "import z3, unicorn"
		RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
	if(NOT failed)
		set(ZELK_PYTHON_EXECUTABLE ${candidate})
		break()
	endif()
endforeach()
if(NOT ZELK_PYTHON_EXECUTABLE)
	message(FATAL_ERROR "The tests need a python3 that imports z3 and unicorn "
		"(Debian's python3-z3 and python3-unicorn, which only /usr/bin/python3 "
		"imports); neither ${Python3_EXECUTABLE} nor /usr/bin/python3 does. "
		"tools/install-deps installs them.")
endif()

# The scripts that check and measure the objects, run with the modules that
# read and run PowerPC code (tools/powerpc.py, tools/ppc/) on their path.
set(ZELK_PYTHON ${CMAKE_COMMAND} -E env PYTHONPATH=${PROJECT_SOURCE_DIR}/tools
	${ZELK_PYTHON_EXECUTABLE})

# The toolchain file that this tree was configured with, by its absolute
# path (CMake looks a relative one up in the build folder, then in the
# source folder): what a test builds for the target, it builds with this
# file as it stands, never with a copy of one of the tree's own.
set(ZELK_TOOLCHAIN_FILE "")
if(CMAKE_TOOLCHAIN_FILE)
	foreach(base ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
		get_filename_component(ZELK_TOOLCHAIN_FILE ${CMAKE_TOOLCHAIN_FILE}
			ABSOLUTE BASE_DIR ${base})
		if(EXISTS ${ZELK_TOOLCHAIN_FILE})
			break()
		endif()
	endforeach()
endif()

# zelk_program_options(NAME): the tests' and the benchmarks' language and
# warnings for the program NAME, its warnings fatal.
function(zelk_program_options name)
	target_compile_features(${name} PRIVATE cxx_std_20)
	target_compile_options(${name} PRIVATE -Wall -Wextra -Werror -Wconversion)
endfunction()

# zelk_add_program(NAME OBJECT SOURCES...): a program linked with the
# object that the target OBJECT delivers (its OBJECT_FILE), not a recompile
# of its source; built with the tests' warnings and, in a sanitized build,
# the sanitizers. tests/exported.h names the routine as that object exports
# it. A program of the kernel's own form is linked as the kernel links it:
# statically, at fixed addresses.
function(zelk_add_program name object)
	add_executable(${name} ${ARGN})
	get_target_property(file ${object} OBJECT_FILE)
	get_target_property(form ${object} ZELK_FORM)
	set_source_files_properties(${file} PROPERTIES
		EXTERNAL_OBJECT TRUE GENERATED TRUE)
	target_sources(${name} PRIVATE ${file})
	add_dependencies(${name} ${object})
	zelk_program_options(${name})
	target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
	if(form STREQUAL "kernel")
		target_compile_definitions(${name} PRIVATE ZELK_KERNEL_FORM)
		target_compile_options(${name} PRIVATE ${ZELK_KERNEL_FORM_FLAGS})
		target_link_options(${name} PRIVATE -static)
	else()
		target_compile_definitions(${name} PRIVATE SYMBOL_PREFIX=${ZELK_SYMBOL_PREFIX})
		target_include_directories(${name} PRIVATE ${LIBZELK_INCLUDE_DIR})
	endif()
	target_compile_options(${name} PRIVATE ${ZELK_SANITIZE_FLAGS})
	target_link_options(${name} PRIVATE ${ZELK_SANITIZE_FLAGS})
endfunction()

# zelk_declare_skip(TEST REASON): TEST may skip itself in this tree, for
# REASON. tools/check-tree fails a tree in which any other test skipped, was
# disabled or did not run.
set(ZELK_DECLARED_SKIPS ${PROJECT_BINARY_DIR}/declared-skips.txt)
file(WRITE ${ZELK_DECLARED_SKIPS} "")
function(zelk_declare_skip test reason)
	file(APPEND ${ZELK_DECLARED_SKIPS} "${test}\t${reason}\n")
endfunction()
