#!/usr/bin/env bash
# Creates the embedded demo database and the workstation's settings on first
# use and starts the time clock on them.
set -euo pipefail
build=${1:-build}
folder=${CVN_DEMO_FOLDER:-$HOME/.local/share/cvn-timeclock-demo}
here=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$folder/CVN Data.db" ]; then
  "$build/cvn-dbsetup" --engine sqlite --folder "$folder" --demo
fi
# Without a receipt printer a clock-out prints nothing; the demo's receipts go
# to a PDF in its own folder. Settings already there are the user's and stay.
workstation=${XDG_CONFIG_HOME:-$HOME/.config}/Corvane/Workstation.reg
if [ ! -f "$workstation" ]; then
  mkdir -p "$(dirname "$workstation")"
  receipt=$(cd "$folder" && pwd)/time-receipt.pdf
  sed "s|^\"Receipt Printer\"=\"[^\"]*\"|\"Receipt Printer\"=\"${receipt//|/\\|}\"|" "$here/docs/Workstation.reg" >"$workstation"
  echo "Workstation settings written to $workstation; receipts go to $receipt"
fi
export CVN_DB_ENGINE=sqlite CVN_DB_FOLDER="$folder"
# Without a session manager nobody gives the user a runtime folder, and Qt
# says so at every start; the program gets a private one (0700) for its run.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/cvn-timeclock-runtime.XXXXXX")
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
# A machine left in the C locale shows the demo with month-first dates and am/pm.
locale=()
case "${LC_ALL:-${LANG:-C}}" in
  C|C.*|POSIX) locale=(LC_ALL=en_US.UTF-8) ;;
esac
env "${locale[@]}" "$build/cvn-timeclock/timeclock"
