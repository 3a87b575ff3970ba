#!/usr/bin/env bash
# wine.sh BUILD_DIRECTORY (--start | --stop | PROGRAM [ARGUMENT...])
#
# Runs a Windows program without a display, in a Wine installation of the build's own, where it
# finds that build's mivu.dll.
set -euo pipefail

export WINEPREFIX=$1/wine WINEPATH=Z:$1/src/api
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe,winedbg.exe='
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
shift

case $1 in
  # Services that a test had to start would keep its output open, and CTest waiting.
  --start)
    mkdir -p "$WINEPREFIX"
    exec </dev/null >"$WINEPREFIX.log" 2>&1
    wineserver --persistent=60 || echo "The server runs already."
    wineboot
    ;;
  --stop) wineserver --kill ;;
  *) exec wine "$@" ;;
esac
