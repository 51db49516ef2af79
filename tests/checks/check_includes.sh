#!/usr/bin/env bash
# Keeps the dependencies pointing one way, as the tree's layers are drawn:
#   Classes -> services -> engine -> host,  Classes -> sound -> host.
# host/ includes nothing above it; the engine and the sound engine never
# include each other, the game or the services.
#
#   check_includes.sh [ROOT]   (default: the repository this script is in)
# Prints every offending line and exits 1 when there is one.
set -u
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}

# layer directory : top-level folders it must not include
rules=(
  "host:engine sound services Classes"
  "engine:sound services Classes"
  "sound:engine services Classes"
  "services:sound Classes"
)

status=0
for rule in "${rules[@]}"; do
  layer=${rule%%:*}
  [ -d "$root/$layer" ] || continue
  for banned in ${rule#*:}; do
    # Quoted or angle includes, written from the root or climbing up with ../
    hits=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' --include='*.mm' \
      "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](\.\./)*$banned/" "$root/$layer" 2>/dev/null)
    if [ -n "$hits" ]; then
      echo "$layer/ must not include $banned/:"
      echo "$hits" | sed "s#^$root/#  #"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
