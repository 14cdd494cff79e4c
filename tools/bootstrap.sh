#!/usr/bin/env bash
# Installs every system package the build and the tests need (Debian, i386 multiarch).
# Safe to run again: it only installs what is missing and registers qemu-i386 once.
#
#   tools/bootstrap.sh [--bench]
#
# --bench also installs the peers that bench/peer_compare.sh runs beside our programs; neither
# the build nor the tests need them.
set -euo pipefail

bench=0
[ "${1:-}" = --bench ] && bench=1

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo "$@"; else echo "bootstrap: run as root" >&2; exit 1; fi
  else
    "$@"
  fi
}

PACKAGES=(
  cmake ninja-build pkg-config python3
  g++ g++-multilib
  libgmp-dev:i386
  libgtest-dev:i386
  qemu-user
  g++-mingw-w64-i686
  binutils
  libcairo2-dev:i386 libfontconfig-dev:i386 libfreetype-dev:i386 libpng-dev:i386 libx11-dev:i386
  libxtst-dev:i386 libxrandr-dev:i386
  openbox wmctrl x11-utils xdotool
  fonts-liberation2 xvfb
  libsqlite3-dev:i386
  nsis p7zip-full
  libcurl4-openssl-dev:i386 openssl
  # memcheck of the i386 programs: valgrind starts them only with the C library's symbols
  valgrind libc6-dbg:i386
)
# The peers of the comparison benchmarks: GNU Prolog's compiler (gplc) for bench/peers/*.pl.
BENCH_PACKAGES=(gprolog)
if [ "$bench" = 1 ]; then PACKAGES+=("${BENCH_PACKAGES[@]}"); fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_root dpkg --add-architecture i386
  NEED_UPDATE=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  need_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  need_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Let i386 programs (and the children they start) run directly where the host cannot execute them.
# Where binfmt_misc cannot be used, the build falls back to starting them through qemu-i386.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'int main(){return 0;}\n' > "$probe/p.c"
if gcc -m32 -o "$probe/p" "$probe/p.c" 2>/dev/null && ! "$probe/p" 2>/dev/null; then
  if [ "$(id -u)" -eq 0 ] && [ -d /proc/sys/fs/binfmt_misc ]; then
    [ -e /proc/sys/fs/binfmt_misc/register ] || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
    if [ -w /proc/sys/fs/binfmt_misc/register ] && [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
      qemu=$(command -v qemu-i386 || true)
      if [ -n "$qemu" ]; then
        printf '%s' ":qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$qemu:" \
          > /proc/sys/fs/binfmt_misc/register 2>/dev/null || true
      fi
    fi
  fi
  if "$probe/p" 2>/dev/null; then echo "bootstrap: i386 programs start through binfmt_misc"; else echo "bootstrap: i386 programs start through qemu-i386"; fi
fi
