#!/usr/bin/env bash
# Dragging the main window by its title strip on a real X server with a window
# manager and a compositing manager: with the right, the middle and the left
# button the window follows the pointer, the shadow keeps up during the drag
# (not only once it ends), and releasing the button that started it ends it: a
# later movement of the pointer leaves the window where it is. Skipped (exit 77)
# where a tool is missing.
#   TitleDrag.sh APP_DIR
set -euo pipefail
app_dir=${1:?usage: TitleDrag.sh APP_DIR}
source "$(dirname "$0")/DisplayServer.sh"
begin_check Xvfb openbox picom xdotool xwininfo xprop

geometry() {  # id → "x y w h" on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                           /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}
shadow_of() {  # "x y w h" of the main window → id of the visible window 16 px larger on each side
  local x y w h id
  read -r x y w h <<<"$1"
  for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' || continue
    [ "$(xwininfo -id "$id" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h}')" = "$((w + 32))x$((h + 32))" ] \
      && { echo "$id"; return 0; }
  done
  return 1
}
near() {  # a b → whether they differ by at most 2
  local d=$(($1 - $2))
  [ ${d#-} -le 2 ]
}

app="$work/app"
mkdir -p "$app/Tmp" "$work/run" "$work/home"
chmod 700 "$work/run"
cp "$app_dir/orbisk" "$app/"
ln -s "$app_dir/LibAV" "$app/LibAV"
cp -r "$app_dir/Languages" "$app/"

start_display
[ "$wm" = 1 ] || fail "no window manager"
picom --backend xrender >"$work/picom.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root 2>/dev/null | grep -q '_NET_WM_CM_S0\|_XROOTPMAP' && break; sleep 0.1; done
sleep 0.5

"$app/orbisk" >"$work/orbisk.log" 2>&1 &
pids+=($!)
main=$(wait_for_window '^Orbisk') || fail "the main window did not appear"
sleep 1.5

step=-10  # each drag goes the other way, so the window stays clear of the screen's edges
for button in 3 2 1; do
  step=$((-step)) rise=$((step > 0 ? 6 : -6))
  read -r x0 y0 w h <<<"$(geometry "$main")"
  shadow=$(shadow_of "$x0 $y0 $w $h") || fail "button $button: no shadow around the window"
  xdotool mousemove $((x0 + 300)) $((y0 + 10))
  sleep 0.3
  xdotool mousedown "$button"
  sleep 0.3
  for _ in $(seq 8); do xdotool mousemove_relative -- "$step" "$rise"; sleep 0.05; done
  sleep 0.5
  read -r x1 y1 _ _ <<<"$(geometry "$main")"
  read -r sx sy _ _ <<<"$(geometry "$shadow")"
  echo "button $button, held: window from $x0,$y0 to $x1,$y1, shadow at $sx,$sy"
  near "$x1" $((x0 + 8 * step)) && near "$y1" $((y0 + 8 * rise)) || fail "button $button: the window does not follow the pointer"
  near "$sx" $((x1 - 16)) && near "$sy" $((y1 - 16)) || fail "button $button: the shadow stays behind during the drag"

  xdotool mouseup "$button"
  sleep 0.3
  for _ in $(seq 4); do xdotool mousemove_relative -- 15 -10; sleep 0.05; done
  sleep 0.5
  read -r x2 y2 _ _ <<<"$(geometry "$main")"
  read -r sx sy _ _ <<<"$(geometry "$shadow")"
  echo "button $button, released: window at $x2,$y2, shadow at $sx,$sy"
  near "$x2" "$x1" && near "$y2" "$y1" || fail "button $button: the window still follows the pointer after the release"
  near "$sx" $((x2 - 16)) && near "$sy" $((y2 - 16)) || fail "button $button: the shadow is not behind the window"
done
echo "passed"
