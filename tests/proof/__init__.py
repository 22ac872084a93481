# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""tools/prove's own checks: mutants, claim cases, the solver's limit and
the semantics against qemu's. `python3 tests/proof --help` says how to run
each."""
