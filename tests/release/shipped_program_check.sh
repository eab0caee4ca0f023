#!/usr/bin/env bash
# shipped_program_check.sh OBJDUMP PROGRAM...: each program is as a user gets it: at most 4 MiB,
# stripped, pointing to its debug information in PROGRAM.debug beside it, and importing only
# Windows' own DLLs (ones Wine implements as Windows DLLs, none that comes with the compiler).
set -uo pipefail
objdump=$1
shift
windows_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
compiler_dirs=(/usr/lib/gcc/x86_64-w64-mingw32 /usr/x86_64-w64-mingw32)
problems=0
problem() { echo "$program: $*"; problems=$((problems + 1)); }

for program in "$@"; do
  name=$(basename "$program")
  size=$(stat -c %s "$program") || { problem "missing"; continue; }
  [ "$size" -le $((4 * 1024 * 1024)) ] || problem "$size bytes, more than 4 MiB"

  sections=$("$objdump" -h "$program")
  if grep -qE ' \.debug_' <<<"$sections"; then problem "still holds debug sections"; fi
  # The section holds the file name, NUL-padded, then a checksum; objdump shows it as hex words.
  hex=$("$objdump" -s -j .gnu_debuglink "$program" 2>/dev/null | sed -nE 's/^ [0-9a-f]+ (([0-9a-f]+ ?){1,4}).*/\1/p' | tr -d ' \n')
  link=
  while read -r byte; do
    [ "$byte" != 00 ] || break
    link+=$(printf "\\x$byte")
  done < <(fold -w 2 <<<"$hex")
  [ "$link" = "$name.debug" ] || problem "does not point to $name.debug"
  if ! "$objdump" -h "$program.debug" 2>/dev/null | grep -qE ' \.debug_info '; then
    problem "$name.debug holds no debug information"
  fi

  mapfile -t dlls < <("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  [ ${#dlls[@]} -gt 0 ] || problem "imports no DLL at all (unreadable import table?)"
  for dll in "${dlls[@]}"; do
    if [ -n "$(find "${compiler_dirs[@]}" -iname "$dll" -print -quit 2>/dev/null)" ]; then
      problem "imports $dll, which comes with the compiler and would have to be shipped beside it"
    elif [ -z "$(find "$windows_dlls" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
      problem "imports $dll, which is not one of Windows' own DLLs"
    fi
  done
  echo "$program: $size bytes, imports ${dlls[*]}"
done
[ "$problems" -eq 0 ]
