#!/usr/bin/env bash
# Each layer includes only its own headers and those of the layers below it:
#   grid/      grid
#   ending/    ending
#   gridfile/  grid, ending, gridfile
#   terminal/  ending, terminal
#   python/    grid, python
# A project include names its layer ("grid/array.h"); one that does not is
# refused too, since it would hide which layer it reaches.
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
exit "$status"
