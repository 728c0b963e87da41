#!/usr/bin/env bash
# Starts the real program with a file on a private X server, minimises its
# window, then starts it again with another file, as a file manager's "Open
# with" does: the later start must end at once with status 0 and no notice of
# its own, and the running window must be back on screen (and, under a window
# manager, the active one). Skipped (exit 77) where there is no Xvfb.
#   FileHandoff.sh APP_DIR
set -euo pipefail
app_dir=${1:?usage: FileHandoff.sh APP_DIR}
source "$(dirname "$0")/DisplayServer.sh"
begin_check Xvfb xwininfo xprop xdotool ffmpeg

# A program folder of its own: closing writes Options.ini and its Tmp/ folder.
mkdir -p "$work/app/Tmp" "$work/run" "$work/home" "$work/media"
chmod 700 "$work/run"
cp "$app_dir/orbisk" "$work/app/"
ln -s "$app_dir/LibAV" "$work/app/LibAV"
[ -d "$app_dir/Languages" ] && cp -r "$app_dir/Languages" "$work/app/"
ffmpeg -v error -nostdin -f lavfi -i testsrc=size=160x120:rate=10:duration=1 -c:v mpeg4 "$work/media/a.mp4"
cp "$work/media/a.mp4" "$work/media/b.mkv"

start_display

cd "$work/media"
"$work/app/orbisk" a.mp4 >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
main=$(wait_for_window '^Orbisk Video Converter') || fail "the main window did not appear"
sleep 1
xdotool windowminimize --sync "$main" 2>/dev/null || xdotool windowunmap --sync "$main"
echo "first copy: window $main minimised"

started=$(date +%s%N)
"$work/app/orbisk" b.mkv >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
for _ in $(seq 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && fail "the later start did not end (a notice may be waiting)"
status=0
wait "$second" || status=$?
echo "later start: ended after $(( ($(date +%s%N) - started) / 1000000 )) ms, status $status"
[ $status = 0 ] || fail "the later start ended with status $status"
xdotool search --name '^Information$' >/dev/null 2>&1 && fail "the later start showed a notice"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"

shown=$(wait_for_window '^Orbisk Video Converter') || fail "the running window did not come back"
[ "$shown" = "$main" ] || fail "another main window ($shown) appeared"
count=$(xdotool search --onlyvisible --name '^Orbisk Video Converter' 2>/dev/null | wc -l)
[ "$count" = 1 ] || fail "$count main windows are shown"
if [ $wm = 1 ]; then
  active=""
  for _ in $(seq 50); do
    active=$(xdotool getactivewindow 2>/dev/null || true)
    [ "$active" = "$main" ] && break
    sleep 0.1
  done
  [ "$active" = "$main" ] || fail "the running window is not the active one (active: $active)"
  echo "running window: back on screen and active"
else
  echo "running window: back on screen"
fi
echo "passed"
