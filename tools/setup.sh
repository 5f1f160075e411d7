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
          libclang-rt-14-dev  # libFuzzer and the sanitizers
          mono-mcs fp-compiler fpc-source)  # the C# and Pascal bindings' tests
# npm fetches the bindings' test runtime; any npm will do (Node's own packages bring one).
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# For the bindings' tests, cached under build/ (each skips what is there): the Windows
# .NET runtime of both architectures, and Free Pascal's compiler and RTL for Windows.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bash "$here/dotnet-windows.sh" "$here/../build/cache/dotnet"
bash "$here/fpc-windows.sh" "$here/../build/cache/fpc"
