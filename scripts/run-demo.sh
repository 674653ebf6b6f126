#!/usr/bin/env bash
# Creates the embedded demo database on first use and starts the time clock on it.
set -euo pipefail
build=${1:-build}
folder=${CVN_DEMO_FOLDER:-$HOME/.local/share/cvn-timeclock-demo}
if [ ! -f "$folder/CVN Data.db" ]; then
  "$build/cvn-dbsetup" --engine sqlite --folder "$folder" --demo
fi
export CVN_DB_ENGINE=sqlite CVN_DB_FOLDER="$folder"
# A machine left in the C locale shows the demo with month-first dates and am/pm.
locale=()
case "${LC_ALL:-${LANG:-C}}" in
  C|C.*|POSIX) locale=(LC_ALL=en_US.UTF-8) ;;
esac
exec env "${locale[@]}" "$build/timeclock"
