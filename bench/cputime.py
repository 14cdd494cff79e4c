#!/usr/bin/env python3
"""Runs a command, its standard output into OUT and its standard error discarded, and prints the
user+system CPU seconds of the whole process (its waited-for children too) to six places, from
the rusage that wait4 returns: /usr/bin/time rounds to 10 ms, which is most of a short program's
time.  With -c CPU the command runs on that processor only.  The command is started by
posix_spawn (no copy of this process is made first, whose faults would count as the command's)
and pinned by this process's own affinity, which it inherits (taskset would add its own start to
the figure).  Exits with the command's exit code.

    cputime.py [-c CPU] OUT COMMAND [ARG...]
"""
import os
import shutil
import sys


def main():
    args = sys.argv[1:]
    if args[:1] == ["-c"]:
        os.sched_setaffinity(0, {int(args[1])})
        args = args[2:]
    out, argv = args[0], args[1:]
    program = shutil.which(argv[0]) or argv[0]
    actions = [
        (os.POSIX_SPAWN_OPEN, 1, out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
        (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0),
    ]
    pid = os.posix_spawn(program, argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    print("%.6f" % (usage.ru_utime + usage.ru_stime))
    sys.exit(os.waitstatus_to_exitcode(status))


main()
