# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# Puts PREFIX on every external symbol that the object INPUT defines or
# references, and writes the result to OUTPUT.
#
#   cmake -DNM=... -DOBJCOPY=... -DPREFIX=... -DINPUT=... -DMAP=... -DOUTPUT=...
#         -P prefix_symbols.cmake
#
# MAP is where the list of renames is written.
#
# Names reserved to the implementation (a leading underscore followed by an
# underscore or a capital: the toolchain's and its runtime's, such as the
# sanitizers' hooks or _GLOBAL_OFFSET_TABLE_) are left as they are. They are
# not the library's to rename; an object that references one is not the
# self-contained kind the library form allows, and its checks say so.
foreach(var NM OBJCOPY PREFIX INPUT MAP OUTPUT)
	if(NOT DEFINED ${var})
		message(FATAL_ERROR "prefix_symbols: ${var} is not set")
	endif()
endforeach()

execute_process(COMMAND ${NM} --extern-only --portability ${INPUT}
	OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
	message(FATAL_ERROR "prefix_symbols: ${NM} failed on ${INPUT}")
endif()

set(map "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
	string(REGEX MATCH "^[^ ]+" name "${line}")
	if(name STREQUAL "" OR name MATCHES "^_[_A-Z]")
		continue()
	endif()
	string(APPEND map "${name} ${PREFIX}${name}\n")
endforeach()

file(WRITE ${MAP} "${map}")
execute_process(COMMAND ${OBJCOPY} --redefine-syms=${MAP} ${INPUT} ${OUTPUT}
	RESULT_VARIABLE status)
if(NOT status EQUAL 0)
	message(FATAL_ERROR "prefix_symbols: ${OBJCOPY} failed on ${INPUT}")
endif()
