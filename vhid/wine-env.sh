#!/usr/bin/env bash
# The one Wine environment of every script here and of CTest's emulator: a private
# prefix, no display, no Mono or Gecko prompts, Wine quiet unless VHID_WINEDEBUG says
# otherwise, and the caller's own WINEDLLOVERRIDES kept after ours.
#   wine-env.sh PREFIX ARCH PROGRAM [ARGS...]   run PROGRAM, booting the prefix first if needed
#                                               (its wineserver then stays up: see vhid_start)
#   wine-env.sh PREFIX ARCH --prepare           only boot the prefix
#   wine-env.sh PREFIX ARCH --stop              end the prefix's wineserver
#   wine-env.sh PREFIX ARCH --remove            end it and delete the prefix
#                                               (kept when ZHID_KEEP_PREFIXES=1)
# ARCH is win32 or win64. Sourced (". wine-env.sh"), it only defines the vhid_* functions.
# A prefix is booted from a copy of VHID_TEMPLATE when that names a booted prefix: a copy
# takes a second or two where a boot takes about ten.

vhid_env() {
  local prefix=$1
  # Wine takes only an absolute prefix path.
  case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
  export WINEPREFIX=$prefix WINEARCH=$2 WINEDEBUG=${VHID_WINEDEBUG:--all}
  # Once per process tree, so that nested scripts do not stack the overrides.
  if [ -z "${VHID_OVERRIDES_SET:-}" ]; then
    export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
    export VHID_OVERRIDES_SET=1
  fi
  # The log of Wine's services and device host in this prefix (see vhid_start).
  export VHID_WINE_LOG=$prefix/vhid-wine.log
  unset DISPLAY WAYLAND_DISPLAY
}

vhid_booted() { [ -f "$1/.vhid-booted" ]; }

# Ends the prefix's wineserver, and with it every Wine process of the prefix.
vhid_stop() {
  if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
}

# The platform's DLLs, which are most of a prefix (1.2 of a 64-bit prefix's 1.3 GB): Wine
# reads them and writes them only when it updates a prefix to another Wine version.
vhid_shared_dirs=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)

# WINEPREFIX as a copy of VHID_TEMPLATE whose platform DLLs are hard links to the
# template's, so that several prefixes cost the disk little more than one; every other
# file, the registry above all, is a copy of its own.
vhid_copy_template() {
  local dir
  if ! cp -al "$VHID_TEMPLATE" "$WINEPREFIX" 2>/dev/null; then
    rm -rf "$WINEPREFIX"
    cp -a "$VHID_TEMPLATE" "$WINEPREFIX"
    return
  fi
  local prune=()
  for dir in "${vhid_shared_dirs[@]}"; do prune+=(-path "$WINEPREFIX/$dir" -prune -o); done
  find "$WINEPREFIX" "${prune[@]}" -type f -links +1 -print0 |
    while IFS= read -r -d '' file; do
      cp -p "$file" "$file.vhid-copy" && mv -f "$file.vhid-copy" "$file"
    done
}

# A fresh, booted prefix at WINEPREFIX (whatever was there is ended and deleted).
vhid_boot() {
  vhid_stop
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  if [ -n "${VHID_TEMPLATE:-}" ] && vhid_booted "$VHID_TEMPLATE"; then
    vhid_copy_template
  else
    if ! wineboot -i >/dev/null 2>&1; then
      echo "vhid: booting a Wine prefix at $WINEPREFIX failed (WINEARCH=$WINEARCH)" >&2
      return 1
    fi
    # Installing while the first boot still runs fails to open the new service.
    wineserver -w
    touch "$WINEPREFIX/.vhid-booted"
  fi
}

# Boots the prefix once, however many callers ask at the same time.
vhid_ensure_booted() {
  vhid_booted "$WINEPREFIX" && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    vhid_booted "$WINEPREFIX" || vhid_boot 9>&-
  ) 9>"$WINEPREFIX.lock"
}

# Starts a persistent wineserver if none runs, so that the device host and its devices stay
# up between programs. The first program then starts Wine's services and the device host:
# they inherit its output and environment and keep them while they run. So a throwaway
# program starts them, with its output in VHID_WINE_LOG and with Wine's HID errors and the
# driver's messages switched on there: that log is where a refused device's reason is read.
# Under the prefix's lock, so that no program of a concurrent caller comes first: services
# holding a caller's output open would keep a reader of it (ctest) waiting for ever. Nor
# may they inherit the lock itself.
vhid_start() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then
      WINEDEBUG="-all,err+hid,warn+debugstr${VHID_WINEDEBUG:+,$VHID_WINEDEBUG}" \
        wine cmd /c exit </dev/null >>"$VHID_WINE_LOG" 2>&1 9>&- || true
    fi
  ) 9>"$WINEPREFIX.lock"
}

# Runs a program of the prefix. Should Wine's services start with this program after all
# (they did once, with a test program, in a prefix whose services vhid_start had begun),
# they would inherit its output and hold it open for as long as they run, and a reader of
# a pipe (ctest, a test's own pipes) would wait for ever. So an output that is a pipe goes
# through a forwarder of ours, which is ended once the program has ended and its output
# has had a moment to drain. Terminals and files are passed on as they are.
vhid_exec() {
  if [ ! -p /dev/stdout ] && [ ! -p /dev/stderr ]; then exec wine "$@"; fi
  local dir status=0 forwarders=() i
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vhid-out.XXXXXX")
  local out=/dev/stdout err=/dev/stderr
  if [ -p /dev/stdout ]; then
    mkfifo "$dir/out"; cat "$dir/out" & forwarders+=($!); out=$dir/out
  fi
  if [ -p /dev/stderr ]; then
    mkfifo "$dir/err"; cat "$dir/err" >&2 & forwarders+=($!); err=$dir/err
  fi
  wine "$@" >"$out" 2>"$err" || status=$?
  for i in $(seq 50); do
    local running=0 pid
    for pid in "${forwarders[@]}"; do kill -0 "$pid" 2>/dev/null && running=1; done
    [ "$running" = 1 ] || break
    sleep 0.1
  done
  kill "${forwarders[@]}" 2>/dev/null || true
  wait "${forwarders[@]}" 2>/dev/null || true
  rm -rf "$dir"
  return "$status"
}

# Deletes the prefix unless ZHID_KEEP_PREFIXES=1 asks to keep it for a look.
vhid_remove() {
  vhid_stop
  if [ "${ZHID_KEEP_PREFIXES:-0}" = 1 ]; then return 0; fi
  rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  if [ $# -lt 3 ]; then
    echo "usage: wine-env.sh PREFIX win32|win64 (PROGRAM [ARGS...] | --prepare | --stop | --remove)" >&2
    exit 2
  fi
  vhid_env "$1" "$2"
  shift 2
  case $1 in
    --stop) vhid_stop ;;
    --remove) vhid_remove ;;
    --prepare) vhid_ensure_booted ;;
    *) vhid_ensure_booted; vhid_start; vhid_exec "$@" ;;
  esac
fi
