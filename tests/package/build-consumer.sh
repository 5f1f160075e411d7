#!/usr/bin/env bash
# Installs a build and builds the consumer project against the installed tree only.
#   build-consumer.sh BUILD_DIR WORK_DIR TOOLCHAIN_FILE GENERATOR C_COMPILER
set -euo pipefail
build=$1 work=$2 toolchain=$3 generator=$4 cc=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
cmake --install "$build" --prefix "$work/install" >/dev/null
cmake -S "$here/consumer" -B "$work/build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$work/install" >/dev/null
cmake --build "$work/build" >/dev/null
# The pkg-config file gives a working compile and link line as well.
flags=$(PKG_CONFIG_LIBDIR="$work/install/lib/pkgconfig" pkg-config --cflags --libs zhid)
"$cc" "$here/consumer/flat_host.c" $flags -o "$work/build/pkgconfig_flat.exe"
echo "consumer built against $work/install"
