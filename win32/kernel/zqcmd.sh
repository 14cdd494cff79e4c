#!/bin/sh
# zqcmd: the command processor that the layer names as COMSPEC when the environment has none.
#
#   zqcmd /c LINE
#
# runs LINE with /bin/sh -c and ends with its exit code.  LINE arrives split into words by the
# command-line rules of CreateProcess; they are joined again with blanks, a word that holds a blank
# or a tab (or is empty) between double quotes, so "my file.txt" stays one word.
#
# A first word that is one of the command processor's built-ins without a meaning to /bin/sh is
# translated (compared without regard to case):
#   copy -> cp     del, erase, delete -> rm -f     dir -> ls     type -> cat
#   ren, rename -> mv     chdir -> cd
#   cls, ver, vol, verify, prompt, break, chcp, path -> nothing (exit code 0)
# After a translated word, switches ("/Q", "/Y", "/A:H": a slash, one character, maybe a colon
# and more) are dropped.  echo, cd, set, mkdir, rmdir, date and time are left to /bin/sh.
case $1 in
  /c|/C|-c) shift ;;
  *) echo "usage: zqcmd /c COMMAND" >&2; exit 2 ;;
esac
[ $# -eq 0 ] && exit 0
map=
case $(printf '%s' "$1" | tr '[:upper:]' '[:lower:]') in
  copy) map=cp ;;
  del|erase|delete) map='rm -f' ;;
  dir) map=ls ;;
  type) map=cat ;;
  ren|rename) map=mv ;;
  chdir) map=cd ;;
  cls|ver|vol|verify|prompt|break|chcp|path) exit 0 ;;
esac
line=
if [ -n "$map" ]; then
  line=$map
  shift
fi
for word in "$@"; do
  if [ -n "$map" ]; then
    case $word in
      /?|/?:*) continue ;;
    esac
  fi
  case $word in
    ''|*' '*|*'	'*) word="\"$word\"" ;;
  esac
  line="${line:+$line }$word"
done
exec /bin/sh -c "$line"
