#!/usr/bin/env bash
# Plays the whole game of game.touch headless on the phone profile, keeps
# its telling frames and a contact sheet of them, and says where they are.
#   demo/play.sh BUILD_DIR [OUT_DIR] [extra program options...]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:?usage: demo/play.sh BUILD_DIR [OUT_DIR] [options...]}"
out="${2:-out/run}"
shift $(( $# >= 2 ? 2 : 1 ))
script="$here/game.touch"

frames=$(awk '$1 == "#@" && $2 == "frames" { print $3 }' "$script")
captures=$(awk '$1 == "#@" && $2 == "capture" { printf "%s%s", sep, $3; sep = "," }' "$script")

# A settings folder of its own: the player's settings are not touched, and
# every demo starts from the defaults (guide on), which the script expects.
# Absolute, as the game ignores a relative XDG_CONFIG_HOME (and would then
# use the player's own folder).
mkdir -p "$out"
rm -rf "$out"/frame-*.png "$out/contact-sheet.png" "$out/config"
XDG_CONFIG_HOME="$(cd "$out" && pwd)/config"
export XDG_CONFIG_HOME
"$build/lanternquest" --backend=headless --device=phone --touch-script="$script" \
    --frames="$frames" --capture="$captures" --capture-dir="$out" "$@"

tiles=()
echo "The game's telling frames:"
while read -r frame name; do
    file="$(printf '%s/frame-%06d.png' "$out" "$frame")"
    tiles+=("$file=$name")
    echo "  $file  $name"
done < <(awk '$1 == "#@" && $2 == "capture" { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' "$script")
"$build/demo/lq_contact_sheet" "$out/contact-sheet.png" 4 2 "${tiles[@]}"
echo "Contact sheet: $out/contact-sheet.png"
