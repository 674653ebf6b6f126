#!/usr/bin/env bash
# Runs a GUI test program on a real X server with a window manager: Xvfb on a
# free display, openbox on it, and the program on the xcb platform, so that
# stacking, focus and captions are the window manager's. Exits 77 (skipped)
# when they cannot be started here; under CI=true that is a failure.
set -u
program=$1
shift

. "$(dirname "$0")/../support/skip.sh"

for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || skip "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"

# A configuration of its own, whatever the user's openbox looks like.
export XDG_CONFIG_HOME="$work/config"
openbox --sm-disable --startup "touch $work/wm-ready" 2>"$work/openbox.log" &
wm_pid=$!
for _ in $(seq 100); do
  [ -e "$work/wm-ready" ] && break
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.1
done
[ -e "$work/wm-ready" ] || skip "openbox did not start: $(tail -n 3 "$work/openbox.log")"

QT_QPA_PLATFORM=xcb "$program" "$@"
