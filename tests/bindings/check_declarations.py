#!/usr/bin/env python3
"""The C# and Pascal declarations against the flat exports: every export of zhid.def is
declared in bindings/csharp/Zhid.cs and bindings/pascal/zhid.pas, with as many parameters
as its prototype in the public C headers and a result of the same kind (none, one-byte
bool, other), and nothing else is declared as an export.

  check_declarations.py SOURCE_DIR

Each failure is one line, so an export the bindings lack shows up here by name. The
calls themselves run under Wine (tests/bindings/compare.sh).
"""
import glob
import os
import re
import sys

src = sys.argv[1]
failures = []


def exports():
    names, inside = [], False
    for line in open(os.path.join(src, "src", "flat", "zhid.def")):
        line = line.split(";")[0].strip()
        if line == "EXPORTS":
            inside = True
        elif inside and line and not line.startswith("_Z"):  # C++ names: the class interface's
            names.append(line.split()[0])
    return names


def strip_c(text):
    return re.sub(r"/\*.*?\*/|//[^\n]*", " ", text, flags=re.S)


headers = "\n".join(strip_c(open(h).read()) for h in glob.glob(os.path.join(src, "include", "zhid", "*.h")))


def c_prototype(name):
    m = re.search(r"ZHID_API\s+([^;]*?)\s*ZHID_CALL\s+" + name + r"\s*\(([^)]*)\)", headers)
    if not m:
        return None
    result = re.sub(r"\s+", " ", m.group(1)).strip()
    params = m.group(2).strip()
    count = 0 if params in ("", "void") else params.count(",") + 1
    kind = "none" if result == "void" else "bool" if result == "bool" else "value"
    return count, kind


def csharp():
    text = re.sub(r"//[^\n]*", " ", open(os.path.join(src, "bindings", "csharp", "Zhid.cs")).read())
    found = {}
    for m in re.finditer(r"\[DllImport\(Dll[^\]]*\]\s*(\[return:\s*MarshalAs\(UnmanagedType\.(\w+)\)\]\s*)?"
                         r"public static extern (\w+) (\w+)\(([^)]*)\);", text):
        marshal, result, name = m.group(2), m.group(3), m.group(4)
        params = re.sub(r"\[[^\]]*\]", "", m.group(5)).strip()
        if result == "bool" and marshal != "I1":
            failures.append(f"Zhid.cs: {name} returns bool without MarshalAs(UnmanagedType.I1)")
        kind = "none" if result == "void" else "bool" if result == "bool" else "value"
        found[name] = (0 if not params else params.count(",") + 1, kind)
    if "CallingConvention.Cdecl" not in text or re.search(r"\[DllImport\(Dll\)\]", text):
        failures.append("Zhid.cs: a DllImport without CallingConvention.Cdecl")
    return found


def pascal():
    text = re.sub(r"\{[^}]*\}|//[^\n]*", " ", open(os.path.join(src, "bindings", "pascal", "zhid.pas")).read())
    found = {}
    for m in re.finditer(r"\b(function|procedure)\s+(\w+)\s*(\(([^)]*)\))?\s*(:\s*(\w+))?\s*;\s*cdecl;\s*external zhidDll;",
                         text, flags=re.I):
        kind_word, name, params, result = m.group(1).lower(), m.group(2), (m.group(4) or "").strip(), m.group(6)
        count = 0
        for group in filter(None, (g.strip() for g in params.split(";"))):
            names = group.split(":")[0]
            names = re.sub(r"^(var|out|const)\s+", "", names.strip(), flags=re.I)
            count += names.count(",") + 1
        kind = "none" if kind_word == "procedure" else "bool" if (result or "").lower() == "boolean" else "value"
        found[name] = (count, kind)
    return found


want = {}
for name in exports():
    prototype = c_prototype(name)
    if prototype is None:
        failures.append(f"zhid.def: {name} has no prototype in the public headers")
    else:
        want[name] = prototype
for binding, found in (("Zhid.cs", csharp()), ("zhid.pas", pascal())):
    for name, (count, kind) in want.items():
        if name not in found:
            failures.append(f"{binding}: {name} is not declared")
        elif found[name] != (count, kind):
            failures.append(f"{binding}: {name} has {found[name][0]} parameters and a {found[name][1]} result;"
                            f" the header {count} and a {kind} result")
    for name in sorted(set(found) - set(want)):
        failures.append(f"{binding}: {name} is declared but not exported")

for failure in failures:
    print("FAIL " + failure)
if not failures:
    print(f"Zhid.cs and zhid.pas declare the {len(want)} flat exports as the headers have them")
sys.exit(1 if failures else 0)
