#!/usr/bin/env bash
# The include check must catch each way an upward include can be written,
# and let the allowed directions through.
set -u
check="$(dirname "$0")/check_includes.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp"/{host/a,engine,sound,services,Classes}

fail() { echo "FAIL: $*"; exit 1; }

# Allowed: each layer including itself and what lies below it.
echo '#include "host/a/x.h"' > "$tmp/host/a/x.cpp"
echo '#include "host/a/x.h"' > "$tmp/engine/e.cpp"
echo '#include <host/a/x.h>' > "$tmp/sound/s.cpp"
printf '#include "engine/e.h"\n#include "host/a/x.h"\n' > "$tmp/services/n.cpp"
printf '#include "services/n.h"\n#include "sound/s.h"\n' > "$tmp/Classes/g.cpp"
out=$("$check" "$tmp") || fail "a clean tree was refused: $out"

cases=(
  'host/a/up.h|#include "engine/core/CCNode.h"'
  'host/a/up.cpp|  #  include <sound/SimpleAudioEngine.h>'
  'host/a/up.cpp|#include "../../Classes/App/AppDelegate.h"'
  'host/up.h|#include "services/LQTournamentNotificationNode.h"'
  'engine/up.h|#include "sound/CDAudioManager.h"'
  'sound/up.cpp|#include "engine/core/CCDirector.h"'
  'engine/up.cpp|#include "Classes/Common/GameUtils.h"'
  'services/up.cpp|#include "Classes/App/AppDelegate.h"'
)
for c in "${cases[@]}"; do
  file=${c%%|*}
  printf '%s\n' "${c#*|}" > "$tmp/$file"
  out=$("$check" "$tmp") && fail "not caught: $file: ${c#*|}"
  echo "$out" | grep -q "$file" || fail "not named: $file in: $out"
  rm "$tmp/$file"
done
echo "include check: every upward include caught"
