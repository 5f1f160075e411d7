#!/bin/sh
# Ends the wineserver of an e2e prefix (and with it the device host).
#   stop-prefix.sh PREFIX
[ -d "$1" ] || exit 0
WINEPREFIX="$1" wineserver -k 2>/dev/null
exit 0
