/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * No .note.GNU-stack (its name changed to that of a debug section's): ld
 * takes the object to need an executable stack and gives the program one,
 * with a warning.
 * edit: rename .note.GNU-stack .debug_GNUstack
 * expect: refused: no section \.note\.GNU-stack
 */
#include "shape.h"
#include "plain.h"
	plain_routine
