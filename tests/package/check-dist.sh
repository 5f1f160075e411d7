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
for file in bin/zhid.dll bin/zhid.exe bin/NOTICE-usb.ids.txt lib/libzhid.dll.a lib/libzhid.a lib/zhid.lib lib/zhid.def include/zhid/zhid.h \
            include/zhid/zhid.hpp include/zhid/version.h lib/cmake/zhid/zhidConfig.cmake \
            lib/cmake/zhid/zhidConfigVersion.cmake lib/pkgconfig/zhid.pc LICENSE README.md \
            vhid/vhid vhid/vhid.exe vhid/wine-env.sh vhid/zhidvhid.sys vhid/zhidvhid.inf vhid/README.md \
            vhid/demo-devices.txt vhid/NOTICE-usb.ids.txt examples/README.md examples/devices.txt examples/c/flat.c \
            examples/cpp/class.cpp examples/python/flat.py examples/vhid/lamp.txt \
            examples/vhid/lamp_host.c examples/vhid/lamp_host.exe bindings/python/zhid.py \
            bindings/python/README.md; do
  [ -f "$root/$file" ] || { echo "missing from $name.zip: $file"; fail=1; }
done
# Every source of the examples and bindings ships, as it is in the tree.
while IFS= read -r file; do
  cmp -s "$src/$file" "$root/$file" || { echo "not in $name.zip as in the tree: $file"; fail=1; }
done < <(cd "$src" && find examples bindings -type f ! -name CMakeLists.txt ! -path '*__pycache__*' | LC_ALL=C sort)
cmp -s "$root/bin/zhid.dll" "$build/bin/zhid.dll" || { echo "the zip's zhid.dll is not the tested one"; fail=1; }
# What -static finds is the mingw-w64 import library itself.
cmp -s "$root/lib/libzhid.a" "$root/lib/libzhid.dll.a" || { echo "lib/libzhid.a is not lib/libzhid.dll.a"; fail=1; }
[ $fail = 0 ] && echo "$name.zip: installed layout, checksum and the tested zhid.dll"
exit $fail
