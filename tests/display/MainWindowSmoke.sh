#!/usr/bin/env bash
# Starts the real program on a private X server and checks what a user sees:
# the main window with its title and its 842 x 544 client area; a second start
# shows the "already running" notice titled "Information", opens no window of
# its own and ends when the notice is answered; closing the window writes
# Options.ini. Skipped (exit 77) where there is no Xvfb.
#   MainWindowSmoke.sh APP_DIR
set -euo pipefail
app_dir=${1:?usage: MainWindowSmoke.sh APP_DIR}
source "$(dirname "$0")/DisplayServer.sh"
begin_check Xvfb xwininfo xprop xdotool

# A program folder of its own: closing writes Options.ini and its Tmp/ folder,
# which must not touch the build's folder other tests use.
mkdir -p "$work/app/Tmp" "$work/run" "$work/home"
chmod 700 "$work/run"
cp "$app_dir/orbisk" "$work/app/"
ln -s "$app_dir/LibAV" "$work/app/LibAV"
[ -d "$app_dir/Languages" ] && cp -r "$app_dir/Languages" "$work/app/"

start_display

client_size() { xwininfo -id "$1" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h}'; }
# Waits up to 10 s for a process to end and returns its status.
wait_for_exit() {
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && return 124
  local status=0
  wait "$1" || status=$?
  return $status
}

"$work/app/orbisk" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
main=$(wait_for_window '^Orbisk Video Converter') || fail "the main window did not appear"
title=$(xdotool getwindowname "$main")
size=$(client_size "$main")
echo "main window: \"$title\", $size"
[ "$size" = "842x544" ] || fail "client area is $size, not 842x544"

"$work/app/orbisk" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
notice=$(wait_for_window '^Information$') || fail "a second start showed no notice"
echo "second start: notice \"$(xdotool getwindowname "$notice")\""
count=$(xdotool search --onlyvisible --name '^Orbisk Video Converter' 2>/dev/null | wc -l)
[ "$count" = 1 ] || fail "$count main windows are shown"
# Answer the notice with Enter, as a user would; Qt may have replaced the
# native window it first showed, so the one to answer is looked up again.
sleep 0.5
notice=$(wait_for_window '^Information$') || fail "the notice went away by itself"
xdotool windowactivate --sync "$notice" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Return
status=0
wait_for_exit "$second" || status=$?
[ $status = 0 ] || fail "the second copy did not end cleanly after its notice (status $status)"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"

if [ $wm = 1 ]; then
  # Closing as a user does, through the window manager.
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers alt+F4
  status=0
  wait_for_exit "$first" || status=$?
  [ $status = 0 ] || fail "the program did not end cleanly when closed (status $status)"
  grep -q '^Default=English$' "$work/app/Options.ini" || fail "closing did not write Options.ini"
  echo "closed: Options.ini written"
fi
echo "passed"
