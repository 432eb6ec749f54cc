#!/usr/bin/env bash
# Each layer includes only its own headers and those of the layers below it:
#   grid/      grid
#   ending/    ending
#   gridfile/  grid, ending, gridfile
#   terminal/  ending, terminal
#   python/    grid, python
# A project include names its layer ("grid/array.h"); one that does not is
# refused too, since it would hide which layer it reaches. Every source of
# the layers and the tools says near its top which layers it stands on
# ("// Stands on: ..."), naming each layer above whose headers it includes.
set -euo pipefail
cd "$1"
status=0
allowed() {
  case $1 in
    grid) echo "grid" ;;
    ending) echo "ending" ;;
    gridfile) echo "grid ending gridfile" ;;
    terminal) echo "ending terminal" ;;
    python) echo "grid python" ;;
  esac
}
for layer in grid ending gridfile terminal python; do
  ok=$(allowed "$layer")
  while IFS= read -r line; do
    file=${line%%:*}
    header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
    top=${header%%/*}
    if [ "$top" = "$header" ] || ! grep -qw -- "$top" <<<"$ok"; then
      echo "$file includes \"$header\", outside $layer's layers ($ok)"
      status=1
    fi
  done < <(grep -rH '^#include "' "$layer" --include='*.cpp' --include='*.h' || true)
done

# The layer's name in a "Stands on" line.
declare -A phrase=([grid]="the grid library" [ending]="the ending layer"
                   [gridfile]="the file code" [terminal]="the terminal code")
while IFS= read -r file; do
  own=${file%%/*}
  # The line and its continuation, up to its full stop.
  stands=$(awk '/^\/\/ Stands on:/ { on = 1 } on { sub(/^\/\/ ?/, ""); printf "%s ", $0; if (/\.$/) exit }' "$file")
  if [ -z "$stands" ]; then
    echo "$file does not say which layers it stands on"
    status=1
    continue
  fi
  for top in $(sed -nE 's/^#include "([a-z_]+)\/.*/\1/p' "$file" | sort -u); do
    [ "$top" != "$own" ] && [ -n "${phrase[$top]:-}" ] || continue
    if ! grep -qF "${phrase[$top]}" <<<"$stands"; then
      echo "$file includes $top/ but its \"Stands on\" line does not name ${phrase[$top]}"
      status=1
    fi
  done
done < <(git ls-files 'grid/*.cpp' 'grid/*.h' 'ending/*.cpp' 'ending/*.h' 'gridfile/*.cpp' \
           'gridfile/*.h' 'terminal/*.cpp' 'terminal/*.h' 'tools/*.cpp' 'python/src/*.cpp' \
           'python/src/*.h' 2>/dev/null ||
         find grid ending gridfile terminal tools python/src -name '*.cpp' -o -name '*.h')
exit "$status"
