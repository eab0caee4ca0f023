#!/usr/bin/env bash
# release_zip_check.sh CMAKE ZIP DIRECTORY FILE...: the zip holds exactly the FILEs (by name, at
# its top), each byte for byte as built, and is unpacked into DIRECTORY (made anew) for the test
# that starts the unpacked velmot.exe.
set -uo pipefail
cmake=$1 zip=$(realpath "$2") directory=$3
shift 3
problems=0

expected=$(for f in "$@"; do basename "$f"; done | sort)
listed=$("$cmake" -E tar tf "$zip" | sort)
if [ "$listed" != "$expected" ]; then
  printf '%s holds:\n%s\nexpected exactly:\n%s\n' "$zip" "$listed" "$expected"
  problems=$((problems + 1))
fi

rm -rf "$directory"
mkdir -p "$directory"
(cd "$directory" && "$cmake" -E tar xf "$zip") || { echo "$zip: cannot unpack"; exit 1; }
for f in "$@"; do
  cmp -s "$f" "$directory/$(basename "$f")" || { echo "$(basename "$f") in the zip differs from $f"; problems=$((problems + 1)); }
done
[ "$problems" -eq 0 ] && echo "$zip: $(stat -c %s "$zip") bytes, holds exactly $(tr '\n' ' ' <<<"$expected")"
[ "$problems" -eq 0 ]
