#!/usr/bin/env bash
# The format check must pass a formatted tree and name each unformatted file,
# wherever it sits among the source folders.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/check_format.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$here/../../.clang-format" "$tmp/"
mkdir -p "$tmp"/{engine/core,host,tests,build}

fail() { echo "FAIL: $*"; exit 1; }

printf 'int add(int a, int b) { return a + b; }\n' > "$tmp/engine/core/a.cpp"
printf '#pragma once\n\nint add(int a, int b);\n' > "$tmp/engine/core/a.h"
printf 'int main() { return 0; }\n' > "$tmp/main.cpp"
# Build trees are not sources.
printf 'int  messy ( ){return 0 ;}\n' > "$tmp/build/generated.cpp"
out=$("$check" "$tmp") || fail "a formatted tree was refused: $out"

cases=(
  'engine/core/b.cpp|int  f ( ){return 0 ;}'
  'host/c.h|#pragma once\nint g(int a,int b);'
  'tests/d.cpp|void h() {\n  int x = 1;\n}'
  'main.cpp|int main(){return 0;}'
)
for c in "${cases[@]}"; do
  file=${c%%|*}
  [ -f "$tmp/$file" ] && cp "$tmp/$file" "$tmp/$file.keep"
  printf "${c#*|}\n" > "$tmp/$file"
  out=$("$check" "$tmp") && fail "not caught: $file"
  echo "$out" | grep -q "not formatted: $file" || fail "not named: $file in: $out"
  if [ -f "$tmp/$file.keep" ]; then mv "$tmp/$file.keep" "$tmp/$file"; else rm "$tmp/$file"; fi
done
out=$("$check" "$tmp") || fail "the tree was not left clean: $out"
echo "format check: every unformatted file caught"
