#!/usr/bin/env bash
# Installs a build and builds hosts against the installed tree only, by every link recipe
# of the README, each into a folder of its own under WORK_DIR beside the DLLs it needs:
#   build/     the consumer project, this project's toolchain file and CMAKE_PREFIX_PATH
#   usual/     the same with a usual cross toolchain file (packages only under its roots)
#              and zhid_DIR; rooted/ with the folder added to its CMAKE_FIND_ROOT_PATH
#   static/    the mingw-w64 command lines with -static; dynamic/ without, plus the
#              compiler's runtime DLLs the README names
#   lld-link/  a Visual C++ ABI host linked by lld-link, default options, with zhid.lib
#   build-consumer.sh BUILD_DIR WORK_DIR TOOLCHAIN_FILE GENERATOR C_COMPILER CLANG LLD_LINK LLVM_DLLTOOL
set -euo pipefail
build=$1 work=$2 toolchain=$3 generator=$4 cc=$5 clang=$6 lld_link=$7 dlltool=$8
here=$(cd "$(dirname "$0")" && pwd)
triple=$(basename "$cc")
triple=${triple%-gcc}
cxx=$triple-g++
inst=$work/install
rm -rf "$work"
cmake --install "$build" --prefix "$inst" >/dev/null

consumer() {  # BINARY_DIR CMAKE_ARGS...
  local dir=$1
  shift
  cmake -S "$here/consumer" -B "$dir" -G "$generator" -DCMAKE_BUILD_TYPE=Release "$@" >"$dir.log" 2>&1 ||
    { cat "$dir.log"; return 1; }
  cmake --build "$dir" >/dev/null
}
mkdir -p "$work"
consumer "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$inst"

# The usual kind of mingw-w64 toolchain file: with it CMAKE_PREFIX_PATH alone finds nothing.
usual_toolchain() {  # FILE [EXTRA_ROOT]
  cat >"$1" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER $triple-gcc)
set(CMAKE_CXX_COMPILER $triple-g++)
set(CMAKE_FIND_ROOT_PATH /usr/$triple ${2:-})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}
usual_toolchain "$work/usual.cmake"
usual_toolchain "$work/rooted.cmake" "$inst"
if cmake -S "$here/consumer" -B "$work/unfound" -DCMAKE_TOOLCHAIN_FILE="$work/usual.cmake" \
         -DCMAKE_PREFIX_PATH="$inst" >/dev/null 2>&1; then
  echo "the usual toolchain file found the package by CMAKE_PREFIX_PATH: it is not the usual kind"
  exit 1
fi
consumer "$work/usual" -DCMAKE_TOOLCHAIN_FILE="$work/usual.cmake" -Dzhid_DIR="$inst/lib/cmake/zhid"
consumer "$work/rooted" -DCMAKE_TOOLCHAIN_FILE="$work/rooted.cmake"

# The pkg-config file gives a working compile and link line as well.
flags=$(PKG_CONFIG_LIBDIR="$inst/lib/pkgconfig" pkg-config --cflags --libs zhid)
"$cc" "$here/consumer/flat_host.c" $flags -o "$work/build/pkgconfig_flat.exe"

# The command lines, as the README gives them.
mkdir -p "$work/static" "$work/dynamic"
(cd "$inst/.." && "$cxx" -static "$here/consumer/class_host.cpp" -Iinstall/include -Linstall/lib -lzhid \
   -o "$work/static/class_host.exe" &&
 "$cc" -static "$here/consumer/flat_host.c" -Iinstall/include -Linstall/lib -lzhid \
   -o "$work/static/flat_host.exe" &&
 "$cxx" "$here/consumer/class_host.cpp" -Iinstall/include -Linstall/lib -lzhid -o "$work/dynamic/class_host.exe")
case $triple in
  i686-*) runtime="libgcc_s_dw2-1.dll libstdc++-6.dll" msvc_target=i686-pc-windows-msvc machine=i386
          kernel32="GetStdHandle@4\nWriteFile@20\nExitProcess@4\n" ;;
  *)      runtime="libgcc_s_seh-1.dll libstdc++-6.dll" msvc_target=x86_64-pc-windows-msvc machine=i386:x86-64
          kernel32="GetStdHandle\nWriteFile\nExitProcess\n" ;;
esac
for dll in $runtime; do cp "$("$cxx" -print-file-name="$dll")" "$work/dynamic/"; done
cp "$inst/bin/zhid.dll" "$work/static/"
cp "$inst/bin/zhid.dll" "$work/dynamic/"
# Each host imports zhid.dll and system DLLs only, the dynamic C++ host also the runtime.
imports() { "$triple-objdump" -p "$1" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort | xargs; }
expect_imports() {  # EXE EXPECTED
  local got
  got=$(imports "$1")
  [ "$got" = "$2" ] || { echo "$1 imports: $got; expected: $2"; exit 1; }
}
expect_imports "$work/static/class_host.exe" "kernel32.dll msvcrt.dll zhid.dll"
expect_imports "$work/static/flat_host.exe" "kernel32.dll msvcrt.dll zhid.dll"
expect_imports "$work/dynamic/class_host.exe" "$(echo kernel32.dll msvcrt.dll zhid.dll $runtime | xargs -n1 | sort | xargs)"

# lld-link, its default /safeseh on 32-bit included, with zhid.lib (it refuses libzhid.dll.a).
msvc=$work/lld-link
mkdir -p "$msvc"
"$clang" --target=$msvc_target -std=c11 -O1 -ffreestanding -fno-builtin -fno-stack-protector -Wall -Werror \
         -I"$inst/include" -c "$here/../e2e/dll/msvc_host.c" -o "$msvc/msvc_host.obj"
printf "LIBRARY kernel32.dll\nEXPORTS\n$kernel32" >"$msvc/kernel32.def"
"$dlltool" -m $machine -k -d "$msvc/kernel32.def" -l "$msvc/kernel32.lib"
"$lld_link" /nologo /entry:start /subsystem:console /nodefaultlib /out:"$msvc/msvc_host.exe" \
            "$msvc/msvc_host.obj" "$inst/lib/zhid.lib" "$msvc/kernel32.lib"
cp "$inst/bin/zhid.dll" "$msvc/"
echo "hosts of every link recipe built against $inst"
