#!/usr/bin/env bash
# Runs a command on an X display of its own, as a user's desktop would show
# it: Xvfb at 1024 x 768, a real window manager (openbox, twm, xfwm4,
# metacity or icewm, each with its own default settings) and the xcb platform.
#   desktop-run.sh WM COMMAND [ARG...]
# Without the tools it skips (exit 77) unless CI is set, where it fails.
set -uo pipefail
wm="$1"; shift
for tool in Xvfb xdotool xprop xwininfo "$wm"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    if [ -n "${CI:-}" ]; then echo "desktop-run: $tool is not installed" >&2; exit 1; fi
    echo "desktop-run: skipped, $tool is not installed"
    exit 77
  fi
done

tmp="$(mktemp -d)"
x_pid=""; wm_pid=""; bus_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  [ -n "$x_pid" ] && kill "$x_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Waits until a server started in the background has written where it
# takes clients: await FILE PID LOG WHAT. Its log is shown if it dies first.
await() {
  for _ in $(seq 1 300); do
    [ -s "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || { cat "$3" >&2; exit 1; }
    sleep 0.1
  done
  echo "desktop-run: $4 did not start" >&2
  exit 1
}

# Xvfb picks a free display and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
x_pid=$!
await "$tmp/display" "$x_pid" "$tmp/xvfb.log" Xvfb
export DISPLAY=":$(tr -dc 0-9 <"$tmp/display")"

# The window manager reads no user's settings: its defaults only.
mkdir -p "$tmp/home"

# xfwm4 keeps its settings in xfconf, which it reaches over the session bus:
# without a bus it gives up at once. It gets a private session bus of its
# own, as a desktop session has one (xfconf is started on it when asked
# for); the program under test is not given it. No accessibility bridge.
case "$wm" in
  xfwm4)
    if ! command -v dbus-daemon >/dev/null 2>&1; then
      if [ -n "${CI:-}" ]; then echo "desktop-run: dbus-daemon is not installed" >&2; exit 1; fi
      echo "desktop-run: skipped, dbus-daemon is not installed"
      exit 77
    fi
    HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" \
      dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$tmp/bus" >"$tmp/bus.log" 2>&1 &
    bus_pid=$!
    await "$tmp/bus" "$bus_pid" "$tmp/bus.log" "the session bus"
    wm_bus="$(head -n1 "$tmp/bus")"
    ;;
esac
case "$wm" in
  openbox) HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" openbox --sm-disable >"$tmp/wm.log" 2>&1 & ;;
  twm)     HOME="$tmp/home" twm >"$tmp/wm.log" 2>&1 & ;;
  # GSettings and xfconf keep no store here: their built-in defaults.
  metacity) HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" GSETTINGS_BACKEND=memory metacity --sm-disable >"$tmp/wm.log" 2>&1 & ;;
  xfwm4)   DBUS_SESSION_BUS_ADDRESS="$wm_bus" NO_AT_BRIDGE=1 HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" GSETTINGS_BACKEND=memory xfwm4 --sm-client-disable >"$tmp/wm.log" 2>&1 & ;;
  *)       HOME="$tmp/home" "$wm" >"$tmp/wm.log" 2>&1 & ;;
esac
wm_pid=$!
# named for the failure dump, which tells whether the window manager still runs
export TW_DESKTOP_WM_PID="$wm_pid"
# The test itself waits until the window manager frames a window
# (DesktopRig's waitForWindowManager), so no guess of how long it takes.

export QT_QPA_PLATFORM=xcb
export TW_DESKTOP_WM="$wm"
unset QT_SCALE_FACTOR QT_AUTO_SCREEN_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
"$@"
status=$?
if [ "$status" != 0 ]; then
  echo "--- window manager log ---"; cat "$tmp/wm.log"
  [ -s "$tmp/bus.log" ] && { echo "--- session bus log ---"; cat "$tmp/bus.log"; }
fi
exit "$status"
