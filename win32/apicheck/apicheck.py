#!/usr/bin/env python3
"""Keeps this layer's user-interface declarations in step with the real Windows headers.

From our headers it generates, and compiles with MinGW-w64 against the real <windows.h> (with
_WIN32_WINNT = WINVER = 0x0601 and _WIN32_IE = 0x0800):
  - for every W32_API function: its type (return, parameters, calling convention) must be the
    type of the real one;
  - for every integer constant we define: the real value must be ours;
  - for every record we define: the real size and every field's offset must be ours.
Our values, sizes and offsets are measured by an i386 program built from our headers.

Usage: apicheck.py HOST_CXX MINGW_CXX INCLUDE_DIR HEADER...
"""
import os
import re
import subprocess
import sys
import tempfile

host_cxx, mingw_cxx, include_dir = sys.argv[1:4]
headers = sys.argv[4:]

# Names that are ours only (layer helpers) or that the real headers spell differently on
# purpose.
SKIP = {
    "W32_API", "W32_EXTERN", "CONST", "VOID", "NULL", "TRUE", "FALSE",
    # Sizes the real headers compute with offsetof (not constant expressions there); the record's
    # layout is checked field by field instead.
    "OPENFILENAME_SIZE_VERSION_400A", "OPENFILENAME_SIZE_VERSION_400",
    "TTTOOLINFOA_V1_SIZE", "TTTOOLINFOA_V2_SIZE", "TTTOOLINFOA_V3_SIZE",
    "REBARBANDINFOA_V3_SIZE", "REBARBANDINFOA_V6_SIZE",
}

def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)

functions, macros, records = [], [], []
bodies, rejected = {}, set()
for path in headers:
    text = strip_comments(open(path).read())
    for m in re.finditer(r"W32_API\s+([^;{]*?)\b(WINAPIV|WINAPI)\s+(\w+)\s*\(([^;]*?)\)\s*;", text, re.S):
        ret, conv, name, params = m.group(1), m.group(2), m.group(3), m.group(4)
        ret = re.sub(r"__attribute__\(\(\w+\)\)", "", ret).strip()
        params = " ".join(params.split())
        functions.append((name, ret, conv, params))
    for m in re.finditer(r"^#define\s+(\w+)\s+(.+)$", text, re.M):
        name, body = m.group(1), m.group(2).strip()
        if name in SKIP:
            continue
        # Integer constants only: numbers, other names, operators and integer casts.
        if re.fullmatch(r"[A-Za-z_]\w*", body) and re.search(r"[a-z]", body):
            continue  # an alias of a function (GetMessage -> GetMessageA)
        if "__" in body:
            continue
        if re.fullmatch(r"[\w\s()|&~<>+\-*]+", body) and not re.search(r"\b(H[A-Z0-9]*|LP\w+|MAKEINTRESOURCE\w*)\b", body):
            macros.append(name)
            bodies[name] = body
        else:
            rejected.add(name)
    for m in re.finditer(r"typedef\s+struct\s+(\w+)\s*\{", text):
        # The body up to the brace that closes it (a named union inside has braces of its own).
        depth, end = 1, m.end()
        while end < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[end], 0)
            end += 1
        after = re.match(r"\s*(\w+)", text[end:])
        if depth or not after:
            continue
        tag, body, name = m.group(1), text[m.end():end - 1], after.group(1)
        fields = []
        depth = 0
        for line in body.split(";"):
            line = " ".join(line.split())
            if "{" in line or "}" in line or "union" in line:
                depth += line.count("{") - line.count("}")
                continue
            if depth or not line:
                continue
            decl = re.sub(r"\[[^\]]*\]", "", line)
            parts = decl.split(",")
            first = parts[0].split()
            if len(first) < 2:
                continue
            names = [first[-1].lstrip("*")] + [p.strip().lstrip("*") for p in parts[1:]]
            fields += [n for n in names if re.fullmatch(r"\w+", n)]
        records.append((name, fields))

# A constant defined through one that is not an integer is not one either.
changed = True
while changed:
    changed = False
    for name in list(macros):
        if any(ident in rejected for ident in re.findall(r"[A-Za-z_]\w*", bodies[name])):
            macros.remove(name)
            rejected.add(name)
            changed = True

work = tempfile.mkdtemp(prefix="zq_apicheck_")
measure = os.path.join(work, "measure.cpp")
with open(measure, "w") as f:
    f.write("#include <windows.h>\n#include <commctrl.h>\n#include <ole2.h>\n#include <shlobj.h>\n#include <wininet.h>\n#include <psapi.h>\n#include <aclapi.h>\n#include <cstdio>\n#include <cstddef>\n")
    f.write("int main() {\n")
    for name in macros:
        f.write(f'  std::printf("static_assert((long long)({name}) == '
                f'(long long)(%lldLL), \\"{name}\\");\\n", (long long)({name}));\n')
    for name, fields in records:
        f.write(f'  std::printf("static_assert(sizeof({name}) == %u, \\"sizeof {name}\\");\\n", (unsigned)sizeof({name}));\n')
        for fld in fields:
            f.write(f'  std::printf("static_assert(offsetof({name}, {fld}) == %u, \\"{name}.{fld}\\");\\n", '
                    f'(unsigned)offsetof({name}, {fld}));\n')
    f.write("  return 0;\n}\n")
exe = os.path.join(work, "measure")
r = subprocess.run([host_cxx, "-m32", "-std=c++20", "-w", "-I", include_dir, measure, "-o", exe], capture_output=True, text=True)
if r.returncode:
    sys.stderr.write(r.stderr)
    sys.exit("apicheck: our headers do not compile")
r = subprocess.run([exe], capture_output=True, text=True)
if r.returncode:
    r = subprocess.run(["qemu-i386", exe], capture_output=True, text=True)
measured = r.stdout

check = os.path.join(work, "check.cpp")
with open(check, "w") as f:
    f.write("#define STRICT\n#define WINVER 0x0601\n#define _WIN32_WINNT 0x0601\n#define _WIN32_IE 0x0800\n")
    f.write("#include <windows.h>\n#include <commctrl.h>\n#include <ole2.h>\n#include <shlobj.h>\n#include <wininet.h>\n#include <psapi.h>\n#include <aclapi.h>\n#include <cstddef>\n#include <type_traits>\n")
    for name, ret, conv, params in functions:
        f.write(f"static_assert(std::is_same_v<decltype(&::{name}), {ret} ({conv}*)({params})>, \"{name}\");\n")
    f.write(measured)
r = subprocess.run([mingw_cxx, "-std=c++20", "-fsyntax-only", "-w", check], capture_output=True, text=True)
failures = []
for line in r.stderr.splitlines():
    m = re.search(r"error: (static assertion failed: )?\"?(.*?)\"?$", line)
    if m and ("static assertion failed" in line or "was not declared" in line or "has not been declared" in line
              or "does not name" in line):
        failures.append(line.split("error: ", 1)[1])
if r.returncode:
    print(f"apicheck: {len(failures)} differences from the real headers (checked {len(functions)} functions, "
          f"{len(macros)} constants, {len(records)} records):")
    for fl in failures or r.stderr.splitlines()[:50]:
        print("  " + fl)
    print(f"(generated files in {work})")
    sys.exit(1)
print(f"apicheck: {len(functions)} functions, {len(macros)} constants and {len(records)} records agree")
