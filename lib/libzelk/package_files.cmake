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

	# pkg-config's files, in <libdir>/pkgconfig. They name the prefix and
	# every folder in full, so that each answer is a plain path, and a
	# sysroot (PKG_CONFIG_SYSROOT_DIR) goes before each. The folders are
	# given from ${prefix} only where pkg-config's --define-prefix, which
	# takes the prefix to be two folders above the file's own, finds it:
	# for a libdir of one folder under the prefix; a moved install is then
	# found with --define-prefix.
	cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_LIBDIR BASE_DIRECTORY "${prefix}"
		NORMALIZE OUTPUT_VARIABLE libdir)
	cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_INCLUDEDIR BASE_DIRECTORY "${prefix}"
		NORMALIZE OUTPUT_VARIABLE includedir)
	cmake_path(SET PC_PREFIX NORMALIZE "${prefix}")
	string(REGEX REPLACE "(.)/$" "\\1" PC_PREFIX "${PC_PREFIX}")
	set(PC_LIBDIR "${libdir}")
	set(PC_INCLUDEDIR "${includedir}")
	cmake_path(GET libdir PARENT_PATH above)
	if(above STREQUAL PC_PREFIX)
		cmake_path(RELATIVE_PATH libdir BASE_DIRECTORY "${PC_PREFIX}")
		set(PC_LIBDIR "\${prefix}/${libdir}")
		cmake_path(IS_PREFIX PC_PREFIX "${includedir}" NORMALIZE under)
		if(under)
			cmake_path(RELATIVE_PATH includedir BASE_DIRECTORY "${PC_PREFIX}")
			set(PC_INCLUDEDIR "\${prefix}/${includedir}")
		endif()
	endif()
	# A blank in a path is escaped, as pkg-config writes one in its answers.
	foreach(var PC_PREFIX PC_LIBDIR PC_INCLUDEDIR)
		string(REPLACE " " "\\ " ${var} "${${var}}")
	endforeach()
	set(PC_ZELK_ARCHIVE_DIR "\${libdir}/${ZELK_ARCHIVE_FOLDER}")
	set(PC_KERN_ARCHIVE_DIR "\${libdir}/${KERN_ARCHIVE_FOLDER}")
	foreach(package zelk libkern)
		configure_file(${ZELK_PACKAGE_TEMPLATES}/${package}.pc.in
			${folder}/${package}.pc @ONLY)
	endforeach()
endfunction()
