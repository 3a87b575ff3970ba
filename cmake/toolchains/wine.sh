#!/usr/bin/env bash
# wine.sh (win32 | win64) BUILD_DIRECTORY (--start | --stop | PROGRAM [ARGUMENT...])
#
# Runs a Windows program without a display, in a Wine installation of the build's own, where it
# finds that build's mivu.dll. A 32-bit one runs on the emulated processor that QEMU_CPU names.
set -euo pipefail

export WINEARCH=$1 WINEPREFIX=$2/wine WINEPATH=Z:$2/src/api
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe,winedbg.exe='
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
wine=(wine)
if [[ $WINEARCH == win32 ]]; then
  tree=$2/wine32
  wine=("$tree"/usr/lib/wine/{wine-preloader,wine})
  export WINELOADERNOEXEC=1 WINESERVER=/usr/lib/wine/wineserver
  WINEDLLOVERRIDES+=';winedevice.exe='
fi
shift 2

case $1 in
  # Services that a test had to start would keep its output open, and CTest waiting.
  --start)
    [[ $WINEARCH == win64 ]] || "$(dirname "$0")/unpack_wine32.sh" "$tree"
    mkdir -p "$WINEPREFIX"
    exec </dev/null >"$WINEPREFIX.log" 2>&1
    wineserver --persistent=60 || echo "The server runs already."
    QEMU_CPU=pentium2 "${wine[@]}" wineboot # or Wine's own C runtime settles on SSE2
    ;;
  --stop) wineserver --kill ;;
  *) exec "${wine[@]}" "$@" ;;
esac
