#!/usr/bin/env bash
# Free Pascal for Windows hosts, built once from Debian's fpc-source into a cache:
#   tools/fpc-windows.sh CACHE_DIR
# gives CACHE_DIR/ppcross386 (the i386 compiler, which Debian does not ship) and the
# RTL units of both targets in CACHE_DIR/units/i386-win32 and units/x86_64-win64. Free
# Pascal assembles and links Windows programs itself, so no binutils are needed. A
# complete cache (its .done stamp) is left as it is.
set -euo pipefail

cache=${1:?usage: fpc-windows.sh CACHE_DIR}
mkdir -p "$cache" && cache=$(cd "$cache" && pwd)
version=$(ppcx64 -iV)
src=/usr/share/fpcsrc/$version
msgfile=/usr/lib/x86_64-linux-gnu/fpc/$version/msg/errore.msg
[ -f "$cache/.done" ] && [ "$(cat "$cache/.done")" = "$version" ] && exit 0
for f in "$src/compiler/pp.pas" "$src/rtl/win64/buildrtl.pp" "$msgfile"; do
  [ -f "$f" ] || { echo "fpc-windows: $f is missing (fpc-source, fp-compiler)" >&2; exit 1; }
done

start=$SECONDS
rm -rf "$cache"
mkdir -p "$cache/work/msg" "$cache/work/compiler" "$cache/units"
log=$cache/build.log
: >"$log"
run() { "$@" >>"$log" 2>&1 || { echo "fpc-windows: failed: $* (see $log)" >&2; exit 1; }; }

# The compiler's message texts are generated from its message file; the source package
# holds only their index.
run ppcx64 -O2 -FU"$cache/work/msg" -o"$cache/work/msg/msg2inc" "$src/compiler/utils/msg2inc.pp"
(cd "$cache/work/msg" && run ./msg2inc "$msgfile" msg msg)
(cd "$src/compiler" &&
  run ppcx64 -O2 -Xs -di386 -dGDB -dBROWSERLOG -Fi"$cache/work/msg" -Fux86 -Fui386 -Fusystems \
      -Fii386 -Fix86 -Fi. -Fu. -FU"$cache/work/compiler" -o"$cache/ppcross386" pp.pas)

# One RTL: the system unit, objpas, then every other unit through buildrtl.
rtl() {
  local compiler=$1 cpu=$2 os=$3 out=$cache/units/$2-$3
  mkdir -p "$out"
  local c=("$compiler" -T"$os" -n -O2 -Xs -Ur -FU"$out" -Fi../inc -Fi../"$cpu" -Fi../win
           -Fu../inc -Fu../"$cpu" -Fu../win -Fu"$out")
  (cd "$src/rtl/$os" &&
    run "${c[@]}" -Us -Sg system.pp &&
    run "${c[@]}" -I../objpas ../objpas/objpas.pp &&
    run "${c[@]}" -Fi../objpas/sysutils -Fi../objpas/classes -I../objpas -I../win/wininc \
        -Fu../win/wininc -Fu../objpas buildrtl.pp)
}
rtl "$cache/ppcross386" i386 win32
rtl ppcx64 x86_64 win64

rm -rf "$cache/work"
echo "$version" >"$cache/.done"
echo "fpc-windows: Free Pascal $version for win32 and win64 built in $((SECONDS - start)) s"
