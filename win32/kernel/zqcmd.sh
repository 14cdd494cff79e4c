#!/bin/sh
# zqcmd: the command processor that the layer names as COMSPEC when the environment has none.
#
#   zqcmd /c LINE
#
# runs LINE with /bin/sh -c and ends with its exit code.  CreateProcess hands it LINE as written,
# as one argument, so quotes mean what they mean to /bin/sh; LINE given as several arguments
# (from a shell) is joined with blanks.
#
# A first word that is one of the command processor's built-ins without a meaning to /bin/sh is
# translated (compared without regard to case):
#   copy -> cp     del, erase, delete -> rm -f     dir -> ls     type -> cat
#   ren, rename -> mv     chdir -> cd
#   cls, ver, vol, verify, prompt, break, chcp, path -> nothing (exit code 0)
# After a translated word, switches ("/Q", "/Y", "/A:H": a slash, one character, maybe a colon
# and more, between blanks) are dropped.  echo, cd, set, mkdir, rmdir, date and time are left to
# /bin/sh.
case $1 in
  /c|/C|-c) shift ;;
  *) echo "usage: zqcmd /c COMMAND" >&2; exit 2 ;;
esac
line=$*
line=${line#"${line%%[! 	]*}"}
first=${line%%[ 	]*}
rest=${line#"$first"}
map=
case $(printf '%s' "$first" | tr '[:upper:]' '[:lower:]') in
  copy) map=cp ;;
  del|erase|delete) map='rm -f' ;;
  dir) map=ls ;;
  type) map=cat ;;
  ren|rename) map=mv ;;
  chdir) map=cd ;;
  cls|ver|vol|verify|prompt|break|chcp|path) exit 0 ;;
esac
if [ -n "$map" ]; then
  rest=$(printf ' %s \n' "$rest" | sed -e ':a' -e 's#[[:blank:]]/[^[:blank:]/]\(:[^[:blank:]]*\)\{0,1\}[[:blank:]]# #' -e 'ta')
  line="$map$rest"
fi
exec /bin/sh -c "$line"
