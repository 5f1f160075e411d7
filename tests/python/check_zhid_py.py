#!/usr/bin/env python3
"""bindings/python/zhid.py against the C interface it declares, on Linux (no Windows Python
runs here): the exports of zhid.def, the prototypes and callback types of the public C
headers, their records as the C compiler lays them out, and their constants.

  check_zhid_py.py SOURCE_DIR GENERATED_INCLUDE_DIR C_COMPILER WORK_DIR

Each failure is one line naming what is missing or different, so a new export or record
of the library shows up here as what zhid.py still lacks.
"""
import ctypes
import glob
import os
import re
import subprocess
import sys

src, generated, compiler, work = sys.argv[1:5]
sys.dont_write_bytecode = True  # nothing of the test lands in the source tree
sys.path.insert(0, os.path.join(src, "bindings", "python"))
import zhid  # noqa: E402

failures = []
# zhid.py's records and callback types by name.
named = {n: k for n, k in vars(zhid).items() if isinstance(k, type) and n.startswith("ZHid")
         and (issubclass(k, ctypes.Structure) or issubclass(k, ctypes._CFuncPtr))}
headers = sorted(glob.glob(os.path.join(src, "include", "zhid", "*.h")))
text = {os.path.basename(h): re.sub(r"/\*.*?\*/", " ", open(h).read(), flags=re.S) for h in headers}
every = "\n".join(text.values())


def def_exports():
    names, exports = [], False
    for line in open(os.path.join(src, "src", "flat", "zhid.def")):
        line = line.split(";")[0].strip()
        if line == "EXPORTS":
            exports = True
        elif exports and line and not line.startswith("_Z"):  # C++ names are the class interface's
            names.append(line.split()[0])
    return names


def c_type(name, spelled):
    """The ctypes type zhid.py must give a C type of the headers."""
    t = re.sub(r"\bconst\b", "", spelled)
    t = re.sub(r"\s+", " ", t).strip().replace(" *", "*")
    scalars = {"void": None, "bool": ctypes.c_bool, "int": ctypes.c_int, "uint8_t": ctypes.c_uint8,
               "uint16_t": ctypes.c_uint16, "uint32_t": ctypes.c_uint32, "char*": ctypes.c_char_p,
               "int8_t": ctypes.c_int8, "int32_t": ctypes.c_int32, "int64_t": ctypes.c_int64,
               "ZHidDevice*": ctypes.c_void_p, "ZHidWatch*": ctypes.c_void_p, "ZHidRawHandle": ctypes.c_void_p,
               "void*": ctypes.c_void_p}
    if t in scalars:
        return scalars[t]
    if t.endswith("*"):
        inner = c_type(name, t[:-1])
        return None if inner is None else ctypes.POINTER(inner)
    if t in named:
        return named[t]
    failures.append(f"{name}: no ctypes form known for the C type '{spelled.strip()}' (a record zhid.py lacks?)")
    return None


def parameters(name, spelled):
    spelled = spelled.strip()
    if spelled in ("", "void"):
        return []
    types = []
    for parameter in spelled.split(","):
        parameter = re.sub(r"\s*\b\w+\s*$", "", parameter.strip())  # drop the parameter's name
        types.append(c_type(name, parameter))
    return types


def spell(t):
    """A type's name: zhid.py's own name for its records and callback types."""
    if t is None:
        return "None"
    for name, kind in named.items():
        if t is kind:
            return name
    if hasattr(t, "_type_") and not isinstance(t._type_, str):
        return "POINTER(" + spell(t._type_) + ")"
    return t.__name__


# Exports: zhid.def, the headers' prototypes and zhid.py's table name the same functions.
prototypes = {m.group(3): (m.group(1), m.group(4)) for m in re.finditer(
    r"ZHID_API\s+((?:const\s+)?\w+(?:\s*\*)*)\s*ZHID_CALL\s*(\*?)\s*(\w+)\s*\(([^)]*)\)\s*;", every)}
exports = def_exports()
for name in exports:
    if name not in prototypes:
        failures.append(f"{name}: in zhid.def but no prototype in include/zhid/*.h")
    if name not in zhid.FUNCTIONS:
        failures.append(f"{name}: exported by zhid.def, not declared in zhid.py")
for name in zhid.FUNCTIONS:
    if name not in exports:
        failures.append(f"{name}: declared in zhid.py, not exported by zhid.def")

# Each declaration has the types of its prototype.
for name, (result, arguments) in sorted(zhid.FUNCTIONS.items()):
    if name not in prototypes:
        continue
    want_result, want_arguments = c_type(name, prototypes[name][0]), parameters(name, prototypes[name][1])
    if spell(result) != spell(want_result):
        failures.append(f"{name}: result {spell(result)} in zhid.py, {spell(want_result)} from '{prototypes[name][0]}'")
    if [spell(a) for a in arguments] != [spell(a) for a in want_arguments]:
        failures.append(f"{name}: arguments [{', '.join(spell(a) for a in arguments)}] in zhid.py, "
                        f"[{', '.join(spell(a) for a in want_arguments)}] from '{' '.join(prototypes[name][1].split())}'")

# Callback types: cdecl function types with the typedef's result and arguments.
for m in re.finditer(r"typedef\s+(\w+)\s*\(\s*ZHID_CALL\s*\*\s*(\w+)\s*\)\s*\(([^)]*)\)\s*;", every):
    result, name, spelled = m.group(1), m.group(2), m.group(3)
    kind = getattr(zhid, name, None)
    if kind is None:
        failures.append(f"{name}: callback type of the headers, not in zhid.py")
        continue
    got = [spell(a) for a in kind._argtypes_]
    want = [spell(a) for a in parameters(name, spelled)]
    # A sink's line may hold zero bytes: POINTER(c_char) is its faithful form.
    got = ["c_char_p" if g == "POINTER(c_char)" else g for g in got]
    if got != want or spell(kind._restype_) != spell(c_type(name, result)):
        failures.append(f"{name}: ({', '.join(got)}) in zhid.py, ({', '.join(want)}) from the header")
    if not kind._flags_ & ctypes._FUNCFLAG_CDECL:
        failures.append(f"{name}: not cdecl in zhid.py; the library calls it cdecl")

# Records: every ZHid* struct of the headers, its size and each field's offset and size as
# the C compiler gives them, against zhid.py's Structure.
records = {}
for m in re.finditer(r"typedef\s+struct\s+(ZHid\w+)\s*\{(.*?)\}\s*(\w+)\s*;", every, re.S):
    fields = []
    for declaration in m.group(2).split(";"):
        declaration = declaration.strip()
        if declaration:
            fields.append(re.match(r".*?(\w+)\s*(?:\[[^\]]*\])?$", declaration, re.S).group(1))
    records[m.group(3)] = fields
# Every valued ZHID_ macro of the C headers but the calling convention's (export.h).
constants = sorted(set(re.findall(r"^\s*#\s*define\s+(ZHID_\w+)[ \t]+\S",
                                  "\n".join(t for h, t in text.items() if h != "export.h"), re.M)))

program = ["#include <stdio.h>", "#include <stddef.h>", "#include <zhid/zhid.h>", "int main(void) {"]
for record, fields in records.items():
    program.append(f'  printf("{record} size %u\\n", (unsigned)sizeof({record}));')
    for field in fields:
        program.append(f'  printf("{record}.{field} %u %u\\n", (unsigned)offsetof({record}, {field}), '
                       f'(unsigned)sizeof((({record} *)0)->{field}));')
for constant in constants:
    program.append(f'  printf("{constant} %lld\\n", (long long)({constant}));')
program += ["  return 0;", "}"]
os.makedirs(work, exist_ok=True)
source, exe = os.path.join(work, "records.c"), os.path.join(work, "records")
open(source, "w").write("\n".join(program) + "\n")
subprocess.run([compiler, "-std=c99", "-I", os.path.join(src, "include"), "-I", generated, source, "-o", exe],
               check=True)
want = subprocess.run([exe], stdout=subprocess.PIPE, check=True).stdout.decode().splitlines()

got = []
for record, fields in records.items():
    kind = getattr(zhid, record, None)
    if kind is None:
        failures.append(f"{record}: record of the headers, not in zhid.py")
        continue
    got.append(f"{record} size {ctypes.sizeof(kind)}")
    names = [f[0] for f in kind._fields_]
    if names != fields:
        failures.append(f"{record}: fields {names} in zhid.py, {fields} in the header")
    for field in fields:
        if hasattr(kind, field):
            got.append(f"{record}.{field} {getattr(kind, field).offset} {getattr(kind, field).size}")
for constant in constants:
    if hasattr(zhid, constant):
        got.append(f"{constant} {getattr(zhid, constant)}")
    else:
        failures.append(f"{constant}: defined by the headers, not in zhid.py")
for line in sorted(set(want) - set(got)):
    failures.append(f"the C compiler's '{line}', not zhid.py's")
for line in sorted(set(got) - set(want)):
    failures.append(f"zhid.py's '{line}', not the C compiler's")

for failure in failures:
    print("FAIL " + failure)
if not failures:
    print(f"zhid.py: {len(exports)} exports with their prototypes' types, {len(records)} records "
          f"laid out as the C compiler does, {len(constants)} constants")
sys.exit(1 if failures else 0)
