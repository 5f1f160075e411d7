#!/usr/bin/env bash
# The release zip of one build: made by tools/dist.sh, it holds the installed layout,
# its checksum file matches it, and its zhid.dll is the very file this build tested.
#   check-dist.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
src=$1 build=$2 work=$3
rm -rf "$work"
bash "$src/tools/dist.sh" "$work/out" "$build" >/dev/null
name=$(cat "$build/package/dist-name.txt")
(cd "$work/out" && sha256sum --quiet -c SHA256SUMS)
unzip -q "$work/out/$name.zip" -d "$work/unzipped"
root=$work/unzipped/$name
fail=0
for file in bin/zhid.dll bin/zhid.exe lib/libzhid.dll.a lib/libzhid.a lib/zhid.lib lib/zhid.def include/zhid/zhid.h \
            include/zhid/zhid.hpp include/zhid/version.h lib/cmake/zhid/zhidConfig.cmake \
            lib/cmake/zhid/zhidConfigVersion.cmake lib/pkgconfig/zhid.pc LICENSE README.md \
            vhid/vhid vhid/vhid.exe vhid/wine-env.sh vhid/zhidvhid.sys vhid/zhidvhid.inf vhid/README.md \
            vhid/example/lamp.txt; do
  [ -f "$root/$file" ] || { echo "missing from $name.zip: $file"; fail=1; }
done
cmp -s "$root/bin/zhid.dll" "$build/bin/zhid.dll" || { echo "the zip's zhid.dll is not the tested one"; fail=1; }
# What -static finds is the mingw-w64 import library itself.
cmp -s "$root/lib/libzhid.a" "$root/lib/libzhid.dll.a" || { echo "lib/libzhid.a is not lib/libzhid.dll.a"; fail=1; }
[ $fail = 0 ] && echo "$name.zip: installed layout, checksum and the tested zhid.dll"
exit $fail
