#!/usr/bin/env bash
# Installs what the builds and tests need from Debian's packages. Idempotent: when
# everything is present it only checks and returns.
set -euo pipefail

packages=(cmake make g++ googletest python3 bsdutils
          g++-mingw-w64-i686 g++-mingw-w64-x86-64
          gcc-mingw-w64-i686 gcc-mingw-w64-x86-64
          wine wine64 wine32:i386
          clang lld llvm zip unzip jq python3
          hwdata              # usb.ids: the tool's usage and vendor names
          libclang-rt-14-dev)  # libFuzzer and the sanitizers

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
