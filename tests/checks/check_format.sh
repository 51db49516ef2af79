#!/usr/bin/env bash
# Keeps the C++ sources in the one formatting the tree's .clang-format gives.
#
#   check_format.sh [ROOT]   (default: the repository this script is in)
# Names every file clang-format would change and exits 1 when there is one.
# `clang-format-14 -i FILE` formats a file in place.
set -u
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
format=${CLANG_FORMAT:-clang-format-14}
command -v "$format" >/dev/null || { echo "$format not found (scripts/install-deps.sh installs it)"; exit 1; }
[ -f "$root/.clang-format" ] || { echo "no .clang-format in $root"; exit 1; }
# A configuration clang-format cannot read would otherwise pass every file.
(cd "$root" && "$format" --style=file --dump-config >/dev/null) || { echo "$root/.clang-format: not readable"; exit 1; }

# The source folders only: build trees sit beside them.
dirs=()
for d in Classes engine host services sound tests bench fuzz tools demo; do
  [ -d "$root/$d" ] && dirs+=("$root/$d")
done
list_sources() {
  find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.hpp' \) -print0 2>/dev/null
  [ -f "$root/main.cpp" ] && printf '%s\0' "$root/main.cpp"
}
# clang-format names each file it would change ("FILE:LINE:COL: error: ...").
bad=$(list_sources | xargs -0 -r -P "$(nproc)" -n 64 "$format" --style=file --dry-run --Werror 2>&1 >/dev/null |
  sed -n 's#^\(/[^:]*\):[0-9]*:[0-9]*: error: .*#\1#p' | sort -u)
status=0
if [ -n "$bad" ]; then
  echo "$bad" | sed "s#^$root/#not formatted: #"
  echo "run: $format -i FILE... (or: make format)"
  status=1
fi
exit $status
