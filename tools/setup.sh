#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the program.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
PKGS=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-multimedia-dev libqt6sql6-sqlite libsqlite3-dev
  libgl-dev libxcb1-dev fonts-liberation fonts-dejavu-core
)
if [ "${TW_SETUP_EXTRA:-}" != "" ]; then
  # shellcheck disable=SC2206
  PKGS+=(${TW_SETUP_EXTRA})
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ -n "$SUDO" ] && ! command -v sudo >/dev/null 2>&1; then
    echo "setup: missing ${missing[*]}; run as root (or install sudo) to install them" >&2
    exit 1
  fi
  # sudo drops the environment: the front end is given on the command line
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
