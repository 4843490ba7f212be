#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, when missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  qt6-charts-dev libqt6opengl6-dev
  libsqlite3-dev sqlite3 zlib1g-dev libisal-dev libminizip-dev libcmark-gfm-dev libcmark-gfm-extensions-dev libcurl4-openssl-dev
  libgtest-dev
  clang libclang-rt-14-dev
  zip unzip p7zip-full python3
  xvfb xauth fonts-dejavu-core locales xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
