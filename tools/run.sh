#!/usr/bin/env bash
# Builds the program and runs it. Without an argument it starts the ECU
# simulator on a pseudo-terminal and maps COM1 to it, so there is live data
# without a car. With a device argument (e.g. /dev/ttyUSB0) COM1 is mapped to
# that adaptor instead and no simulator runs.
#   tools/run.sh                 # against the simulator
#   tools/run.sh /dev/ttyUSB0    # against a real adaptor on COM1
# TW_SIM_SCENARIO picks the simulator's scenario (drive, idle, rev, warmup;
# default drive: a road test that repeats, see README.md).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
if ! command -v Xvfb >/dev/null && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run this from a desktop session." >&2
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)"

# Settings of this demo live apart from your own settings.
export XDG_CONFIG_HOME="${TW_CONFIG_HOME:-$HOME/.config/tarnwell-consult-demo}"
export XDG_DATA_HOME="${TW_DATA_HOME:-$HOME/.local/share/tarnwell-consult-demo}"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

device="${1:-}"
sim_pid=""
cleanup() { if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
if [ -z "$device" ]; then
  device="$(mktemp -u /tmp/tarnwell-sim-XXXXXX)"
  "$root/build/tools/consult-sim/consult-sim" --link "$device" --scenario "${TW_SIM_SCENARIO:-drive}" &
  sim_pid=$!
  for _ in $(seq 50); do [ -e "$device" ] && break; sleep 0.1; done
  echo "ECU simulator on $device (COM1)"
fi
# Map COM1 to the device in the demo's settings file (section "Ports").
ini="$XDG_CONFIG_HOME/tarnwell-consult/settings.ini"
mkdir -p "$(dirname "$ini")"
touch "$ini"
awk -v dev="$device" '
  /^\[/ { skip = ($0 == "[Ports]") }
  !skip { print }
  END { print "[Ports]"; print "COM1=" dev }
' "$ini" > "$ini.new" && mv "$ini.new" "$ini"
"$root/build/src/tarnwell-consult"
