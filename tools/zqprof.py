#!/usr/bin/env python3
"""zqprof: a sampling profiler for the i386 programs of this project (benchmarks, tests, zqc).

    tools/zqprof.py [--hz N] [--top K] [--lines N] [--out PREFIX] [--by-module] -- PROGRAM [ARGS...]
    tools/zqprof.py --report [--top K] [--lines N] [--by-module] DUMP...

The first form builds the sampler (tools/zqprof/sampler.c, as a 32-bit shared object, once per
change, in ~/.cache/zqprof), runs PROGRAM with it preloaded (under qemu-i386 the preload is set
for the emulated program only) and prints the flat profile: the functions where the sampled
instruction pointers fell, with their share of the samples.  Addresses are named from the ELF
symbol tables of the mapped files (local symbols included) and, for PE modules that the loader
mapped into anonymous memory, from their export tables.  The dump (PREFIX.PID, default
/tmp/zqprof.PID) stays for --report.  Samples count CPU time of every thread together.
To profile under emulation on a host that runs i386 code itself: -- qemu-i386 PROGRAM ARGS.
"""
import argparse
import bisect
import collections
import glob
import hashlib
import os
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLER = os.path.join(HERE, "zqprof", "sampler.c")


def build_sampler():
    src = open(SAMPLER, "rb").read()
    digest = hashlib.sha1(src).hexdigest()[:12]
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "zqprof")
    os.makedirs(cache, exist_ok=True)
    lib = os.path.join(cache, "sampler-%s.so" % digest)
    if not os.path.exists(lib):
        tmp = lib + ".tmp%d" % os.getpid()
        subprocess.check_call(["gcc", "-m32", "-O2", "-shared", "-fPIC", "-o", tmp, SAMPLER])
        os.replace(tmp, lib)
    return lib


class ElfSymbols:
    """The function symbols of one ELF file and how its mapped offsets become addresses."""

    def __init__(self, path):
        self.path = path
        self.type = 0
        self.loads = []  # (p_offset, p_vaddr, p_filesz)
        self.starts, self.ends, self.names = [], [], []
        try:
            with open(path, "rb") as f:
                head = f.read(52)
                if head[:4] != b"\x7fELF" or head[4] != 1:
                    return
                (self.type,) = struct.unpack_from("<H", head, 16)
                phoff, = struct.unpack_from("<I", head, 28)
                phentsize, phnum = struct.unpack_from("<HH", head, 42)
                f.seek(phoff)
                ph = f.read(phentsize * phnum)
                for i in range(phnum):
                    p_type, p_offset, p_vaddr, _, p_filesz = struct.unpack_from("<IIIII", ph, i * phentsize)
                    if p_type == 1:
                        self.loads.append((p_offset, p_vaddr, p_filesz))
        except OSError:
            return
        syms = {}
        for extra in ([], ["-D"]):
            try:
                out = subprocess.run(["nm", "-n", "-S", "--defined-only"] + extra + [path], capture_output=True,
                                     text=True).stdout
            except OSError:
                out = ""
            for line in out.splitlines():
                parts = line.split()
                if len(parts) == 4:
                    addr, size, kind, name = parts
                elif len(parts) == 3:
                    addr, kind, name = parts
                    size = "0"
                else:
                    continue
                if kind not in "tTwWiI" or name.startswith(".L"):
                    continue  # .L names are labels inside functions
                a = int(addr, 16)
                if a not in syms or syms[a][1] == 0:
                    syms[a] = (name, int(size, 16))
        names = sorted(syms.items())
        demangled = demangle([n for _, (n, _) in names])
        for (a, (_, size)), name in zip(names, demangled):
            self.starts.append(a)
            self.ends.append(a + size if size else None)
            self.names.append(name)

    def vaddr(self, fileoff, addr):
        if self.type == 2:  # an executable at its link address
            return addr
        for off, va, size in self.loads:
            if off <= fileoff < off + size:
                return fileoff - off + va
        return fileoff

    def name(self, va):
        i = bisect.bisect_right(self.starts, va) - 1
        if i < 0:
            return None
        end = self.ends[i]
        if end is not None and va >= end:
            # Past a sized symbol: an unnamed stretch (a local label's code, padding).
            return None
        return self.names[i]


def demangle(names):
    if not names or not shutil.which("c++filt"):
        return names
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", capture_output=True, text=True).stdout
    got = out.splitlines()
    return got if len(got) == len(names) else names


class Dump:
    def __init__(self, path):
        self.maps = []  # (start, end, offset, path)
        self.pes = []  # (base, size, name)
        self.exports = []  # (address, name)
        self.samples = []
        self.hz = 0
        self.lost = 0
        self.cpu = 0.0
        section = None
        with open(path) as f:
            for line in f:
                line = line.rstrip("\n")
                if section == "maps":
                    if line == "end":
                        section = None
                        continue
                    parts = line.split(None, 5)
                    lo, hi = (int(x, 16) for x in parts[0].split("-"))
                    self.maps.append((lo, hi, int(parts[2], 16), parts[5] if len(parts) > 5 else ""))
                elif section == "samples":
                    if line:
                        self.samples.append(int(line, 16))
                elif line == "maps":
                    section = "maps"
                elif line == "samples":
                    section = "samples"
                elif line.startswith("hz "):
                    self.hz = int(line[3:])
                elif line.startswith("lost "):
                    self.lost = int(line[5:])
                elif line.startswith("cpu "):
                    self.cpu = float(line[4:])
                elif line.startswith("pe "):
                    _, base, size, name = line.split(None, 3)
                    self.pes.append((int(base, 16), int(size, 16), name))
                elif line.startswith("exp "):
                    _, addr, name = line.split(None, 2)
                    self.exports.append((int(addr, 16), name))
        self.exports.sort()
        self.maps.sort()


class Namer:
    def __init__(self):
        self.elves = {}

    def elf(self, path):
        if path not in self.elves:
            self.elves[path] = ElfSymbols(path)
        return self.elves[path]

    def name(self, dump, addr):
        """(module, function) for one address."""
        for base, size, mod in dump.pes:
            if base <= addr < base + size:
                starts = [a for a, _ in dump.exports]
                i = bisect.bisect_right(starts, addr) - 1
                while i >= 0 and not (base <= dump.exports[i][0] < base + size):
                    i -= 1
                fn = dump.exports[i][1] if i >= 0 else None
                return mod, fn or "[%s+%#x]" % (mod, addr - base)
        starts = [m[0] for m in dump.maps]
        i = bisect.bisect_right(starts, addr) - 1
        if i >= 0 and addr < dump.maps[i][1]:
            lo, _, off, path = dump.maps[i]
            if path.startswith("/"):
                e = self.elf(path)
                fn = e.name(e.vaddr(addr - lo + off, addr))
                mod = os.path.basename(path)
                return mod, fn or "[%s+%#x]" % (mod, addr - lo + off)
            return path or "[anon]", "[%s %#x]" % (path or "anon", lo)
        return "?", "[%#x]" % addr


def source_lines(namer, dumps, count):
    """The hottest sampled addresses with their source lines (inlined callers included)."""
    hot = collections.Counter()
    where = {}
    for d in dumps:
        for a in d.samples:
            hot[(id(d), a)] += 1
            where[(id(d), a)] = (d, a)
    total = sum(hot.values())
    print("\n%7s %7s  address: source line (inlined into ...)" % ("samples", "share"))
    for key, n in hot.most_common(count):
        d, a = where[key]
        text = "[%#x]" % a
        i = bisect.bisect_right([m[0] for m in d.maps], a) - 1
        if i >= 0 and a < d.maps[i][1] and d.maps[i][3].startswith("/"):
            lo, _, off, path = d.maps[i]
            va = namer.elf(path).vaddr(a - lo + off, a)
            out = subprocess.run(["addr2line", "-i", "-f", "-C", "-e", path, "%#x" % va], capture_output=True,
                                 text=True).stdout.splitlines()
            frames = ["%s %s" % (os.path.basename(out[k + 1]), out[k]) for k in range(0, len(out) - 1, 2)]
            text = "%#x: %s" % (va, " <- ".join(frames))
        print("%7d %6.2f%%  %s" % (n, 100.0 * n / total, text))


def report(dumps, top, by_module, lines=0):
    namer = Namer()
    counts = collections.Counter()
    modules = collections.Counter()
    total = lost = 0
    for d in dumps:
        lost += d.lost
        cache = {}
        for a in d.samples:
            if a not in cache:
                cache[a] = namer.name(d, a)
            mod, fn = cache[a]
            counts[(mod, fn)] += 1
            modules[mod] += 1
            total += 1
    cpu = sum(d.cpu for d in dumps)
    # The system's timer tick may give fewer samples than asked for: the rate is what came.
    print("zqprof: %d samples over %.2f s of CPU (%.0f a second)%s" %
          (total, cpu, total / cpu if cpu else 0, ", %d lost" % lost if lost else ""))
    if not total:
        return
    if by_module:
        print("\n%7s %7s  module" % ("samples", "share"))
        for mod, n in modules.most_common():
            print("%7d %6.2f%%  %s" % (n, 100.0 * n / total, mod))
    print("\n%7s %7s %7s  function (module)" % ("samples", "share", "total"))
    acc = 0
    for (mod, fn), n in counts.most_common(top):
        acc += n
        print("%7d %6.2f%% %6.2f%%  %s (%s)" % (n, 100.0 * n / total, 100.0 * acc / total, fn, mod))
    if lines:
        source_lines(namer, dumps, lines)


def main():
    ap = argparse.ArgumentParser(description="Sampling profiler for the project's i386 programs.")
    ap.add_argument("--hz", type=int, default=997, help="samples per second of CPU time")
    ap.add_argument("--top", type=int, default=30, help="functions to list")
    ap.add_argument("--out", default=None, help="dump prefix (default /tmp/zqprof); PID appended")
    ap.add_argument("--by-module", action="store_true", help="also list the share of each module")
    ap.add_argument("--lines", type=int, default=0, help="also list the N hottest addresses with source lines")
    ap.add_argument("--report", action="store_true", help="print the profile of existing dumps")
    ap.add_argument("args", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    args = a.args[1:] if a.args[:1] == ["--"] else a.args
    if a.report:
        report([Dump(p) for p in args], a.top, a.by_module, a.lines)
        return 0
    if not args:
        ap.error("no program given")
    lib = build_sampler()
    prefix = a.out or "/tmp/zqprof"
    for old in glob.glob(prefix + ".[0-9]*"):
        os.unlink(old)
    env = dict(os.environ)
    env["ZQPROF_OUT"] = prefix
    env["ZQPROF_HZ"] = str(a.hz)
    if os.path.basename(args[0]).startswith("qemu-"):
        # Started through qemu-i386: the preload is for the emulated program only.
        env["QEMU_SET_ENV"] = "LD_PRELOAD=" + lib
    else:
        # Native, or through binfmt (an emulator built for the host only warns that it cannot
        # preload a 32-bit object and passes the variable on to the program).
        env["LD_PRELOAD"] = lib
    rc = subprocess.call(args, env=env)
    dumps = sorted(glob.glob(prefix + ".[0-9]*"))
    if not dumps:
        print("zqprof: no samples written (the program did not load the sampler?)", file=sys.stderr)
        return rc or 1
    sys.stdout.flush()
    print("", file=sys.stderr)
    report([Dump(p) for p in dumps], a.top, a.by_module, a.lines)
    print("\ndumps: %s" % " ".join(dumps))
    return rc


if __name__ == "__main__":
    sys.exit(main())
