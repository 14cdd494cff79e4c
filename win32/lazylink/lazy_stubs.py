#!/usr/bin/env python3
"""Writes the stand-ins through which the layer's shared library calls the display libraries.

    lazy_stubs.py NM OBJDUMP OUT.S OBJECTS_LIST LIBRARY...

Every function that the layer's objects (listed one a line in OBJECTS_LIST) call and that one of
the LIBRARY files (shared libraries: X11, cairo, fontconfig, ...) defines gets a stand-in of its
name in OUT.S.  A stand-in jumps through a slot of its own; until its library is loaded the slot
leads to the loader (lazylink.cpp), which loads that library by its soname, fills the slots of
all its functions and goes on to the function that was called.  The shared library then names
none of them as needed: a program that never draws or opens a display does not load them.
Arguments stay on the stack as the caller left them (the stand-ins touch only EAX), so any
function of the i386 C calling convention goes through, whatever its arguments and result.
A data object of those libraries that the objects use cannot go through a stand-in: that stops
the build with its name.
"""
import subprocess
import sys


def symbols(nm, paths, *flags):
    out = subprocess.run([nm, *flags, *paths], check=True, capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2:
            rows.append((parts[0], parts[1]))
    return rows


def soname(objdump, path):
    out = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == "SONAME":
            return parts[1]
    sys.exit("lazy_stubs: %s has no soname" % path)


def main():
    nm, objdump, out_path, objects_list = sys.argv[1:5]
    libraries = [p for p in sys.argv[5:] if p.endswith(".so") or ".so." in p]
    objects = [l.strip() for l in open(objects_list) if l.strip()]
    undefined, defined = set(), set()
    for name, kind in symbols(nm, objects, "--format=posix"):
        if kind == "U":
            undefined.add(name)
        else:
            defined.add(name)
    wanted = undefined - defined
    owner = {}  # function name -> library index
    sonames = []
    for path in libraries:
        so = soname(objdump, path)
        if so in sonames:
            continue
        index = len(sonames)
        sonames.append(so)
        for name, kind in symbols(nm, [path], "-D", "--defined-only", "--format=posix"):
            name = name.split("@")[0]
            if name not in wanted or name in owner:
                continue
            if kind not in ("T", "W", "i"):
                sys.exit("lazy_stubs: %s of %s is data, which a stand-in cannot carry" % (name, so))
            owner[name] = index
    names = sorted(owner)
    s = []
    s.append("# Written by lazy_stubs.py: the display libraries' functions that the layer calls.")
    s.append("\t.section .note.GNU-stack,\"\",@progbits")
    s.append("\t.text")
    s.append("\t.p2align 4")
    s.append("\t.hidden zqLazyPc")
    s.append("\t.type zqLazyPc, @function")
    s.append("zqLazyPc:")
    s.append("\tmovl (%esp), %eax")
    s.append("\tret")
    for i, name in enumerate(names):
        s.append("\t.globl %s" % name)
        s.append("\t.hidden %s" % name)
        s.append("\t.type %s, @function" % name)
        s.append("%s:" % name)
        s.append("\tcall zqLazyPc")
        s.append("\taddl $_GLOBAL_OFFSET_TABLE_, %eax")
        s.append("\tjmp *zqLazySlots@GOTOFF+%d(%%eax)" % (4 * i))
        s.append("\t.size %s, .-%s" % (name, name))
    # Until its library is loaded a slot leads here: the stand-in's number, then the loader.
    for i in range(len(names)):
        s.append("zqLazyFirst%d:" % i)
        s.append("\tpushl $%d" % i)
        s.append("\tjmp zqLazyFirstCall")
    s.append("\t.type zqLazyFirstCall, @function")
    s.append("zqLazyFirstCall:")
    s.append("\tpushl %ebp")
    s.append("\tmovl %esp, %ebp")
    s.append("\tandl $-16, %esp")
    s.append("\tsubl $16, %esp")
    s.append("\tmovl 4(%ebp), %eax")
    s.append("\tmovl %eax, (%esp)")
    s.append("\tcall zqLazyResolve")
    s.append("\tmovl %ebp, %esp")
    s.append("\tpopl %ebp")
    s.append("\taddl $4, %esp")
    s.append("\tjmp *%eax")
    s.append("\t.section .rodata")
    for i, name in enumerate(names):
        s.append("zqLazyName%d:\t.asciz \"%s\"" % (i, name))
    for i, so in enumerate(sonames):
        s.append("zqLazySoname%d:\t.asciz \"%s\"" % (i, so))
    s.append("\t.section .data.rel.ro,\"aw\"")
    s.append("\t.p2align 2")
    for table, rows in (("zqLazyNames", ["zqLazyName%d" % i for i in range(len(names))]),
                        ("zqLazySonames", ["zqLazySoname%d" % i for i in range(len(sonames))])):
        s.append("\t.globl %s" % table)
        s.append("\t.hidden %s" % table)
        s.append("%s:" % table)
        s.extend("\t.long %s" % r for r in rows)
        s.append("\t.long 0")
    s.append("\t.globl zqLazyLibraryOf")
    s.append("\t.hidden zqLazyLibraryOf")
    s.append("zqLazyLibraryOf:")
    s.extend("\t.byte %d" % owner[n] for n in names)
    s.append("\t.data")
    s.append("\t.p2align 2")
    s.append("\t.globl zqLazySlots")
    s.append("\t.hidden zqLazySlots")
    s.append("zqLazySlots:")
    s.extend("\t.long zqLazyFirst%d" % i for i in range(len(names)))
    s.append("\t.long 0")
    with open(out_path, "w") as f:
        f.write("\n".join(s) + "\n")


if __name__ == "__main__":
    main()
