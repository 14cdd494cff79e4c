#!/usr/bin/env bash
# Compiles every subsystem source file (everything outside win32/ and tests/) with the MinGW-w64
# i686 compiler against the real Windows headers, syntax only, so the sources stay buildable for
# 32-bit Windows.  Usage: wincheck.sh MINGW_CXX GMP_INCLUDE_DIR [FOLDER ...]
# With folders, only the subsystem sources under them are checked (a FOLDER/PATTERN with * or [
# names the files of one folder whose names match), less those under a folder written as !FOLDER (the test suite runs one check per group of libraries, so that each stays
# short and they run side by side).  WINCHECK_JOBS is how many compilers run at once (default:
# one per core).
set -uo pipefail
cxx=${1:-i686-w64-mingw32-g++}
gmpdir=${2:-/usr/include/i386-linux-gnu}
top=$(cd "$(dirname "$0")/.." && pwd)
shift 2 || true
cd "$top"
where=("$@")
[ "${#where[@]}" -eq 0 ] && where=(.)

# GMP's header is the same for 32-bit Windows; give the compiler that header alone.
shim=$(mktemp -d)
trap 'rm -rf "$shim"' EXIT
[ -f "$gmpdir/gmp.h" ] && ln -s "$gmpdir/gmp.h" "$shim/gmp.h"

incs=(-I "$shim")
for d in include rtl/include rtl/core rtl/query rtl/io editor orbin syntax vesk code ide/build ide/shell ide/debug update durel; do
  [ -d "$d" ] && incs+=(-I "$d")
done

# The folders left out are dropped here rather than by exclusion pathspecs: git (2.39) lists no
# untracked-or-tracked files at all when every wanted pathspec lies under one folder and an
# exclusion is given too.
pathspecs=()
skip=(win32/ tests/ tools/ cmake/)
for w in "${where[@]}"; do
  w=${w%/}
  if [ "${w#!}" != "$w" ]; then skip+=("${w#!}/")
  elif [ "$w" = . ]; then pathspecs+=('*.cpp' '*.c' '*.h' '*.hpp')
  elif [ "${w#*[*[]}" != "$w" ]; then pathspecs+=("$w.cpp" "$w.c" "$w.h" "$w.hpp")  # a file-name pattern
  else pathspecs+=("$w/*.cpp" "$w/*.c" "$w/*.h" "$w/*.hpp"); fi
done
files=()
while IFS= read -r f; do
  keep=1
  for s in "${skip[@]}"; do [ "${f#"$s"}" != "$f" ] && keep=0 && break; done
  [ "$keep" = 1 ] && files+=("$f")
done < <(git ls-files -co --exclude-standard -- "${pathspecs[@]}" 2>/dev/null || true)
if [ "${#files[@]}" -eq 0 ]; then
  echo "wincheck: no subsystem sources under ${where[*]}"
  exit 0
fi

# MinGW's <windows.h> is most of each check's time: it is compiled once, as a precompiled header
# outside the include path (found only where it is named).  A C++ source or header is given it
# first only when the first thing it includes, following its own headers, is <windows.h> with
# nothing before it but comments, blank lines, "#pragma once" and include guards; anything else (a
# macro set for the headers, a declaration, a standard header first) is checked as it stands.  The
# compiler checks too that the precompiled header fits, and reads the header where it does not.
pchdir=$shim/pch
mkdir -p "$pchdir"
printf '#include <windows.h>\n' > "$pchdir/windows.h"
if "$cxx" -std=c++20 -x c++-header "$pchdir/windows.h" -o "$pchdir/windows.h.gch" 2>/dev/null; then
  pch=$pchdir/windows.h
else
  rm -f "$pchdir/windows.h.gch"
  pch=
fi

export cxx pch
export incs_str="${incs[*]}"
# The file named by FILE's first include when only comments, blank lines, "#pragma once" and an
# include guard come before it, as <NAME> or "NAME"; nothing otherwise.
first_include() {
  awk '
    incomment { if ($0 ~ /\*\/[ \t]*$/) { incomment = 0; next } else if (index($0, "*/")) exit; next }
    /^[ \t]*$/ || /^[ \t]*\/\// { next }
    /^[ \t]*\/\*/ { if ($0 ~ /\*\/[ \t]*$/) next; if (index($0, "*/")) exit; incomment = 1; next }
    /^[ \t]*#[ \t]*pragma[ \t]+once[ \t]*$/ { next }
    /^[ \t]*#[ \t]*ifndef[ \t]+[A-Za-z_0-9]+[ \t]*$/ && guard == "" { sub(/^[ \t]*#[ \t]*ifndef[ \t]+/, ""); sub(/[ \t]*$/, ""); guard = $0; next }
    guard != "" && !guarded { line = $0; sub(/^[ \t]*#[ \t]*define[ \t]+/, "", line); sub(/[ \t]*$/, "", line)
                              if ($0 ~ /^[ \t]*#[ \t]*define[ \t]/ && line == guard) { guarded = 1; next } exit }
    /^[ \t]*#[ \t]*include[ \t]*[<"]/ { sub(/^[ \t]*#[ \t]*include[ \t]*/, "")
                                       if (match($0, /^(<[^>]+>|"[^"]+")/)) print substr($0, RSTART, RLENGTH); exit }
    { exit }
  ' "$1"
}
# Whether <windows.h> is the first thing FILE includes (see above).
windows_first() {
  local f=$1 depth inc name found d
  read -r -a dirs <<< "$incs_str"
  for depth in 1 2 3 4 5 6 7 8; do
    inc=$(first_include "$f")
    [ -n "$inc" ] || return 1
    name=${inc:1:${#inc}-2}
    found=
    if [ "${inc:0:1}" = '"' ] && [ -f "$(dirname "$f")/$name" ]; then found=$(dirname "$f")/$name; fi
    if [ -z "$found" ]; then
      for d in "${dirs[@]}"; do
        [ "$d" = -I ] && continue
        if [ -f "$d/$name" ]; then found=$d/$name; break; fi
      done
    fi
    if [ -z "$found" ]; then
      [ "$name" = windows.h ] && return 0
      return 1
    fi
    f=$found
  done
  return 1
}
export -f first_include windows_first
check_one() {
  f=$1
  # A library's own sources are compiled with its export switch, as the build defines it.
  case "$f" in
    durel/*) sw=-DDUREL_BUILD ;; editor/*) sw=-DEDITOR_BUILD ;; orbin/*) sw=-DORBIN_BUILD ;;
    syntax/*) sw=-DSYNTAX_BUILD ;; vesk/*) sw=-DVESK_BUILD ;; code/*) sw=-DCODE_BUILD ;;
    rtl/*) sw=-DZQRTL_BUILD ;; zqdebugger/*) sw=-DZQDEBUGGER_BUILD ;; *) sw= ;;
  esac
  # A header is checked on its own, as the first thing a translation unit includes.
  pre=
  case "$f" in *.c) ;; *) [ -n "$pch" ] && windows_first "$f" && pre="-include $pch" ;; esac
  case "$f" in
    *.c) set -- -x c -std=c11 "$f" ;;
    *.h | *.hpp) set -- -std=c++20 $pre -include "$f" -x c++ /dev/null ;;
    *) set -- -x c++ -std=c++20 $pre "$f" ;;
  esac
  # shellcheck disable=SC2086
  if ! "$cxx" -fsyntax-only -Wall -Wno-unused $sw $incs_str "$@"; then
    echo "FAILED: $f"
    return 1
  fi
}
export -f check_one
fail=0
printf '%s\n' "${files[@]}" | xargs -P "${WINCHECK_JOBS:-$(nproc)}" -I{} bash -c 'check_one "$1"' _ {} || fail=1
echo "wincheck: ${#files[@]} files checked"
exit $fail
