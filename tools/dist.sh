#!/usr/bin/env bash
# Release zips: each build's installed layout as zhid-<version>-<arch>.zip, and the
# SHA256SUMS of the zips.
#   dist.sh OUT_DIR BUILD_DIR...        (win32 and/or win64 builds, already built)
set -euo pipefail
out=$1
shift
mkdir -p "$out"
out=$(cd "$out" && pwd)
zips=()
for build in "$@"; do
  build=$(cd "$build" && pwd)
  [ -f "$build/package/dist-name.txt" ] || { echo "dist.sh: $build is not a Windows build" >&2; exit 1; }
  name=$(cat "$build/package/dist-name.txt")
  stage=$out/.stage-$name
  rm -rf "$stage" "$out/$name.zip"
  cmake --install "$build" --prefix "$stage/$name" >/dev/null
  (cd "$stage" && find "$name" -print | LC_ALL=C sort | zip -qX "$out/$name.zip" -@)
  rm -rf "$stage"
  zips+=("$name.zip")
done
(cd "$out" && sha256sum "${zips[@]}" > SHA256SUMS)
for zip in "${zips[@]}"; do echo "$out/$zip"; done
