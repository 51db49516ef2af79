#!/usr/bin/env bash
# Plays a whole game headless from the touch script of the device profile
# (--device=PROFILE among the options, phone when none is given), keeps its
# telling frames and a contact sheet of them, and says where they are.
#   demo/play.sh BUILD_DIR [OUT_DIR] [extra program options...]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:?usage: demo/play.sh BUILD_DIR [OUT_DIR] [options...]}"
out="${2:-out/run}"
shift $(( $# >= 2 ? 2 : 1 ))

# The touches are placed for one screen: take the profile's own script.
device=phone
options=()
for arg in "$@"; do
    case "$arg" in
        --device=*) device="${arg#--device=}" ;;
        *) options+=("$arg") ;;
    esac
done
case "$device" in
    phone | phone-retina) script="$here/game.touch" ;;  # the same points
    *) script="$here/game-$device.touch" ;;
esac
if [[ ! -f "$script" ]]; then
    echo "play.sh: no touch script for the device profile '$device'" >&2
    exit 2
fi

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
"$build/lanternquest" --backend=headless --device="$device" --touch-script="$script" \
    --frames="$frames" --capture="$captures" --capture-dir="$out" ${options[@]+"${options[@]}"}

tiles=()
echo "The game's telling frames:"
while read -r frame name; do
    file="$(printf '%s/frame-%06d.png' "$out" "$frame")"
    tiles+=("$file=$name")
    echo "  $file  $name"
done < <(awk '$1 == "#@" && $2 == "capture" { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' "$script")
"$build/demo/lq_contact_sheet" "$out/contact-sheet.png" 4 2 "${tiles[@]}"
echo "Contact sheet: $out/contact-sheet.png"
