#!/usr/bin/env bash
# Installs with apt whatever the build, the tests and the demo need and this
# machine lacks. Quiet when everything is there already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libpq-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql openssl
  libfprint-2-dev libglib2.0-dev
  fonts-liberation poppler-utils xvfb xauth libxss-dev
  openbox xdotool x11-utils
  locales iproute2
)

# libpq words its errors in the workstation's language; the tests lose the
# server's link under these to check that the loss is recognised anyway.
# The suite is also run with the machine set to each of them and to ar_EG,
# whose dates carry direction marks and whose decimal point is not ".".
locales=(de_DE fr_FR ar_EG)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

for l in "${locales[@]}"; do
  if ! locale -a 2>/dev/null | grep -qix "$l.utf-\?8"; then
    echo "Generating the locale $l.UTF-8"
    "${sudo_cmd[@]}" localedef -i "$l" -c -f UTF-8 "$l.UTF-8"
  fi
done
