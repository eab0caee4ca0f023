#!/usr/bin/env bash
# `scripts/run --demo` as a new user runs it on a machine without a display: it ends by itself,
# and its two screenshots show the panel (its background colour at the corner) and the alarm
# box (its title and event, read back from the picture).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
shots=$root/build/windows/screenshots
panel=$shots/demo-panel.png
alarm=$shots/demo-alarm.png
rm -f "$panel" "$alarm"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! env -u DISPLAY "$root/scripts/run" --demo >"$log" 2>&1; then
  cat "$log"
  echo "FAILED: scripts/run --demo did not end with exit code 0"
  exit 1
fi
failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

check "the output names both screenshots" "grep -qF '$panel' '$log' && grep -qF '$alarm' '$log'"
check "the panel's screenshot exists" "[ -s '$panel' ]"
check "the alarm box's screenshot exists" "[ -s '$alarm' ]"
if [ "$failed" -eq 0 ]; then
  corner=$(convert "$panel" -format '%[pixel:p{4,4}]' info:)
  check "the panel's background at its corner (#18191B, got $corner)" "[ '$corner' = 'srgb(24,25,27)' ]"
  size=$(identify -format '%wx%h' "$panel")
  check "the panel's screenshot is the whole panel (1120x760, got $size)" "[ '$size' = '1120x760' ]"
  text=$(convert "$alarm" -resize 300% -colorspace Gray png:- | tesseract stdin - 2>/dev/null | tr -s ' \n' ' ')
  # The title bar's small font makes the OCR read the "l" of the name as an "i" now and then.
  check "the alarm box's title (read: $text)" "grep -qE 'Quor[li1|]in Calendar Alarm' <<<'$text'"
  check "the alarm box names the sample event" "grep -qF 'Team stand-up' <<<'$text'"
fi
[ "$failed" -eq 0 ] || { cat "$log"; exit 1; }
echo "demo: 1 passed, 0 failed"
