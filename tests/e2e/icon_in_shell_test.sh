#!/usr/bin/env bash
# Velmot's icon where a user sees it: in the notification area and in Explorer's view of the
# folder that holds velmot.exe, at 100 % and 150 %. Runs in a Wine prefix and on a virtual
# display of its own, both removed at the end; the screenshots stay in the build's screenshot
# folder (explorer-96dpi.png, then tray-96dpi.png with the notification area over Explorer, and
# the same at 144 DPI).
#   icon_in_shell_test.sh VELMOT_EXE WINE_PREFIX_SCRIPT SCREENSHOT_FOLDER
set -euo pipefail
exe=$1
make_prefix=$2
shots=$3
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
deadline=60  # seconds: the end-to-end tests' one deadline

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINELOADER=$wine
xvfb=
stop_display() {
  "$wineserver" -k >/dev/null 2>&1 || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  xvfb=
}
trap 'stop_display; rm -rf "$work"' EXIT
mkdir -p "$shots"

start_display() {
  Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp >"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 1 $((deadline * 10))); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -n 1 "$work/display")
}

# The screen's pixels within a few steps of the icon's binding (#FFC8A6), a colour nothing else
# on the screen has.
binding_pixels() {
  xwd -root -silent | convert xwd:- -fuzz 3% -fill black +opaque '#FFC8A6' -fuzz 0 -fill white +opaque black \
    -colorspace Gray -format '%[fx:round(mean*w*h)]' info:
}

# Waits until binding_pixels exceeds $1; prints the count.
wait_for_binding() {
  local n=0
  for _ in $(seq 1 $((deadline * 4))); do
    n=$(binding_pixels)
    [ "$n" -gt "$1" ] && break
    sleep 0.25
  done
  echo "$n"
}

# The screen without its empty (black) border.
screenshot() { xwd -root -silent | convert xwd:- -trim +repage "$1"; }

failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

start_display
"$make_prefix" "$WINEPREFIX" --quiet-audio >/dev/null
# As on Windows, whose registry names the class of .exe files: a new Wine prefix does not, and
# its Explorer then shows every program with a document's icon.
"$wine" reg add 'HKLM\Software\Classes\.exe' /ve /d exefile /f >/dev/null 2>&1
mkdir -p "$WINEPREFIX/drive_c/Velmot"
cp "$exe" "$WINEPREFIX/drive_c/Velmot/velmot.exe"
"$wineserver" -w  # the registry is written when the server ends
stop_display

for dpi in 96 144; do
  start_display
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  "$wine" explorer.exe 'C:\Velmot' >/dev/null 2>&1 &
  explorer=$(wait_for_binding 0)
  check "Explorer shows velmot.exe with its icon at $dpi DPI ($explorer pixels of its binding)" '[ "$explorer" -gt 0 ]'
  screenshot "$shots/explorer-${dpi}dpi.png"
  # The notification area's window comes up over Explorer's top left corner, clear of the file.
  "$wine" 'C:\Velmot\velmot.exe' >/dev/null 2>&1 &
  tray=$(($(wait_for_binding "$explorer") - explorer))
  check "the tray shows Velmot's icon at $dpi DPI ($tray pixels)" '[ "$tray" -gt 0 ]'
  [ "$dpi" != 96 ] || tray_at_100=$tray
  if [ "$dpi" = 144 ]; then
    check "the tray's icon is larger at 150 % ($tray_at_100 then $tray pixels)" '[ "$tray" -gt "$tray_at_100" ]'
  fi
  screenshot "$shots/tray-${dpi}dpi.png"
  stop_display
done
[ "$failed" -eq 0 ] || exit 1
echo "icon in the shell: 5 passed, 0 failed"
