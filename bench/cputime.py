#!/usr/bin/env python3
"""Runs a command, its standard output into OUT and its standard error discarded, and prints the
user+system CPU seconds of the whole process (its waited-for children too) to six places, from
the rusage that wait4 returns: /usr/bin/time rounds to 10 ms, which is most of a short program's
time.  Exits with the command's exit code.

    cputime.py OUT COMMAND [ARG...]
"""
import os
import sys


def main():
    out, argv = sys.argv[1], sys.argv[2:]
    pid = os.fork()
    if pid == 0:
        fd = os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.dup2(fd, 1)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 2)
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    print("%.6f" % (usage.ru_utime + usage.ru_stime))
    sys.exit(os.waitstatus_to_exitcode(status))


main()
