"""What the checks know of 32-bit PowerPC code, as GNU objdump prints it.

Shared by the object's contract check and the instruction tracer, so that
both read a disassembly line, and tell a load of the string, the same way.
"""
import re

_LINE = re.compile(r"^[ \t]*([0-9a-f]+):[ \t]+(?:[0-9a-f]{2} ){4}[ \t]*(\S+)[ \t]*([^<\s]*)")
_BYTE_LOADS = {"lbz", "lbzu", "lbzx", "lbzux"}
_NOT_LOADS = {"li", "lis", "la"}  # mnemonics that start with l but load nothing


def instruction(line):
    """(address, mnemonic, operands) of a disassembly line, or None."""
    m = _LINE.match(line)
    return (int(m.group(1), 16), m.group(2), m.group(3)) if m else None


def is_byte_load(mnemonic):
    return mnemonic in _BYTE_LOADS


def loads_data(mnemonic, operands):
    """A load of anything but the routine's own stack frame, which is
    addressed through r1 and holds no string."""
    return mnemonic.startswith("l") and mnemonic not in _NOT_LOADS \
        and not operands.endswith("(r1)")
