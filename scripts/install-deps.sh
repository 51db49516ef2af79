#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need.
# Skips what is already there, so it is cheap to run before every build.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgles1
  libsdl2-dev xvfb xauth libxtst-dev
  clang-14 libclang-rt-14-dev clang-format-14
  libopenal-dev libopenal1 libsndfile1-dev libmpg123-dev libmp3lame-dev
  zlib1g-dev libpng-dev libjpeg-dev libfreetype-dev libcairo2-dev libplist-dev uthash-dev libexpat1-dev
  fonts-liberation fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
