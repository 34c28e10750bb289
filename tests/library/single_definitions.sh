#!/usr/bin/env bash
# Lists the global symbols an archive defines in more than one member; fails
# when there is one.
set -euo pipefail
archive=$1
dups=$(nm -A --defined-only --extern-only "$archive" 2>/dev/null |
  awk '$(NF-1) ~ /^[TDBR]$/ { split($1, m, ":"); print $NF, m[2] }' |
  sort -u | awk '{ n[$1]++; w[$1] = w[$1] " " $2 } END { for (s in n) if (n[s] > 1) print s ":" w[s] }')
if [ -n "$dups" ]; then
  echo "defined in more than one member of $(basename "$archive"):"
  echo "$dups"
  exit 1
fi
echo "$(basename "$archive"): every global symbol defined once"
