# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# zelk_write_package_files(PREFIX FOLDER) writes into FOLDER the files that
# tell callers where an install under PREFIX put things: zelkConfig.cmake,
# for find_package, and zelk.pc and libkern.pc, for pkg-config. It reads the
# tree's settings from the caller's scope: ZELK_SYMBOL_PREFIX, PROJECT_VERSION,
# CMAKE_INSTALL_LIBDIR, CMAKE_INSTALL_INCLUDEDIR, the installed objects
# (ZELK_INSTALLED_OBJECT, LIBKERN_INSTALLED_OBJECT) and the archives'
# folders under libdir (ZELK_ARCHIVE_FOLDER, KERN_ARCHIVE_FOLDER).
#
# The build runs it when it is configured, and, when libdir is absolute,
# again when it is installed: the files then name the prefix, or the way
# from libdir to it, and only the install knows the prefix that it is
# given. It runs in either, so it uses nothing that only a configure has.
include_guard(GLOBAL)
include(CMakePackageConfigHelpers)
set(ZELK_PACKAGE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})

function(zelk_write_package_files prefix folder)
	# The CMake package, <libdir>/cmake/zelk. Its paths are relative to
	# where it is found, so an installed tree may be moved.
	set(ZELK_INSTALLED_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR})
	set(LIBKERN_INSTALLED_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/libkern)
	# The machine's check, as the tree makes it under add_subdirectory(),
	# without its head comment.
	file(STRINGS ${ZELK_PACKAGE_TEMPLATES}/../../cmake/ZelkMachine.cmake lines
		REGEX "^[^#]")
	list(JOIN lines "\n" ZELK_MACHINE_CHECK)
	configure_package_config_file(${ZELK_PACKAGE_TEMPLATES}/zelkConfig.cmake.in
		${folder}/zelkConfig.cmake
		INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zelk
		INSTALL_PREFIX ${prefix}
		PATH_VARS ZELK_INSTALLED_OBJECT ZELK_INSTALLED_INCLUDE_DIR
			LIBKERN_INSTALLED_OBJECT LIBKERN_INSTALLED_INCLUDE_DIR)

	# pkg-config's files, in <libdir>/pkgconfig. As the CMake package's,
	# their paths are relative to their own folder (pcfiledir), so an
	# installed tree may be moved; only an absolute libdir or includedir is
	# written as given, and the prefix beside an absolute libdir.
	if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
		set(PC_PREFIX "${prefix}")
		set(PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
	else()
		file(RELATIVE_PATH up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" /)
		string(REGEX REPLACE "/$" "" up "${up}")
		set(PC_PREFIX "\${pcfiledir}/${up}")
		set(PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
	endif()
	if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
		set(PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
	else()
		set(PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
	endif()
	set(PC_ZELK_ARCHIVE_DIR "\${libdir}/${ZELK_ARCHIVE_FOLDER}")
	set(PC_KERN_ARCHIVE_DIR "\${libdir}/${KERN_ARCHIVE_FOLDER}")
	foreach(package zelk libkern)
		configure_file(${ZELK_PACKAGE_TEMPLATES}/${package}.pc.in
			${folder}/${package}.pc @ONLY)
	endforeach()
endfunction()
