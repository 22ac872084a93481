# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# Whether the project that takes the objects in is of their machine: sets
# _zelk_refusal to why not, or to nothing. The objects are for 32-bit
# big-endian PowerPC alone: a project for another processor, or whose
# pointers are not 32 bits wide, is refused by name. A project with no
# language has no pointer size to check. ZelkLibrary.cmake includes this for
# a project that takes the tree in with add_subdirectory(), and the
# installed package (zelkConfig.cmake) holds a copy of it that the build
# writes there.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" _zelk_processor)
set(_zelk_refusal "")
if(NOT _zelk_processor MATCHES "^(powerpc|ppc)(32)?$")
	set(_zelk_refusal "zelk's objects are for 32-bit big-endian PowerPC (CMAKE_SYSTEM_PROCESSOR powerpc or ppc); this project's CMAKE_SYSTEM_PROCESSOR is '${CMAKE_SYSTEM_PROCESSOR}'")
elseif(CMAKE_SIZEOF_VOID_P AND NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
	math(EXPR _zelk_bits "${CMAKE_SIZEOF_VOID_P} * 8")
	set(_zelk_refusal "zelk's objects are for 32-bit big-endian PowerPC; this project is ${_zelk_bits}-bit (CMAKE_SIZEOF_VOID_P is ${CMAKE_SIZEOF_VOID_P})")
	unset(_zelk_bits)
endif()
unset(_zelk_processor)
