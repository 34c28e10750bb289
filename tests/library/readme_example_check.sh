#!/usr/bin/env bash
# The README's library example is the file the tests build and run: the
# first C block after the README names the file must be the file, byte for
# byte.
# Usage: readme_example_check.sh README EXAMPLE_FILE
set -euo pipefail
readme=$1
example=$2
name=$(basename "$example")
shown=$(awk -v name="$name" '
  index($0, name) { named = 1 }
  named && !inside && $0 == "```c" { inside = 1; next }
  inside && $0 == "```" { exit }
  inside { print }
' "$readme")
if ! diff <(printf '%s\n' "$shown") "$example" >/dev/null; then
  echo "the README's example differs from $example:"
  diff <(printf '%s\n' "$shown") "$example" || true
  exit 1
fi
echo "the README shows $name as it is"
