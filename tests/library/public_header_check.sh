#!/usr/bin/env bash
# Checks a public include directory as its readers meet it:
#   - every function it declares has a comment on the line above its
#     declaration, and is declared once;
#   - every public function of the operation list (its VEK_RULE and VEK_OWN
#     rows) is found there as "NAME(";
#   - every function it declares is defined by the library archives.
# Usage: public_header_check.sh INCLUDE_DIR SLOT_LIST LIBRARY_ARCHIVE...
set -euo pipefail
include=$1
slots=$2
archives=("${@:3}")
failed=0

# Declarations start in column 0 with a type and name a Vek function.
declarations=$(awk '
  FNR == 1 { previous = "" }
  /^[A-Za-z_]/ && !/^(typedef|#)/ && match($0, /[_]?Vek[A-Za-z0-9_]*\(/) {
    name = substr($0, RSTART, RLENGTH - 1)
    commented = previous ~ /^[ \t]*\/\//
    print name, (commented ? "commented" : "bare"), FILENAME ":" FNR
  }
  { previous = $0 }
' "$include"/*.h)

bare=$(awk '$2 == "bare" { print $3 ": " $1 }' <<<"$declarations")
if [ -n "$bare" ]; then
  echo "declared without a comment of its own:"
  echo "$bare"
  failed=1
fi
twice=$(awk '{ print $1 }' <<<"$declarations" | sort | uniq -d)
if [ -n "$twice" ]; then
  echo "declared more than once:"
  echo "$twice"
  failed=1
fi

listed=$(grep -oE 'VEK_(RULE|OWN), _?Vek[A-Za-z0-9_]*' "$slots" | awk '{ print $2 }' | sort -u)
for name in $listed; do
  if ! grep -q "\b$name(" "$include"/*.h; then
    echo "in the operation list but not in $include: $name"
    failed=1
  fi
done

defined=$(nm --defined-only --extern-only "${archives[@]}" 2>/dev/null |
  awk 'NF >= 2 && $(NF-1) == "T" { print $NF }' | sort -u)
undefined=$(comm -23 <(awk '{ print $1 }' <<<"$declarations" | sort -u) <(echo "$defined"))
if [ -n "$undefined" ]; then
  echo "declared but not defined by ${archives[*]##*/}:"
  echo "$undefined"
  failed=1
fi

count=$(wc -l <<<"$declarations")
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "$include: $count functions, each declared once with its comment and defined;" \
  "every public function of the list among them"
