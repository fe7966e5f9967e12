#!/usr/bin/env bash
# The first start of the program under a real X server, driven by xdotool as
# a user would: the quick setup comes first (Com3, a name and a fax number
# typed in, OK), only then the reindex question (No); the user leaves with
# Ctrl+X, and the settings file holds what was typed.
set -euo pipefail
quorvex=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/packages.txt)"; exit 1; }
done

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
for n in $(seq 91 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null

export QUORVEX_HOME=$work/home QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$quorvex" >"$work/quorvex.log" 2>&1 &
app=$!

find_window() {  # waits for a visible window with exactly this title
  timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -1
}
fail() { echo "FAILED: $*"; cat "$work/quorvex.log"; exit 1; }

quick=$(find_window "Quick Setup Form") || fail "no quick setup"
if xdotool search --onlyvisible --name '^REINDEX$' >/dev/null 2>&1; then fail "the reindex question came first"; fi
xdotool windowfocus --sync "$quick"
sleep 0.3
xdotool key Right Right                     # Com1 -> Com3
xdotool key alt+n
xdotool type --delay 20 "Ada Lovelace"
xdotool key alt+f
xdotool type --delay 20 "+1 555 0100"
xdotool key Return                          # Ok, the default button

question=$(find_window "REINDEX") || fail "no reindex question after the quick setup"
xdotool windowfocus --sync "$question"
sleep 0.3
xdotool key Escape                          # No

main=$(find_window "Quorvex ") || fail "no main window"
xdotool windowfocus --sync "$main"
sleep 0.3
xdotool key ctrl+x                          # Exit
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then fail "the program did not end"; fi
wait "$app" || fail "exit code $?"
app=""

ini=$QUORVEX_HOME/QVX.INI
tr -d '\r' <"$ini" >"$work/ini.txt"
for line in "ComPort=2" "Name=Ada Lovelace" "Fax=+1 555 0100"; do
  grep -qxF "$line" "$work/ini.txt" || { cat "$work/ini.txt"; fail "QVX.INI lacks $line"; }
done
echo "first run: quick setup, then the reindex question; QVX.INI holds port, name and fax number"
