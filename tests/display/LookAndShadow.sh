#!/usr/bin/env bash
# The window's look on a real X server, as a user sees it, in three settings:
# English and Chinese with a compositing manager (the soft grey shadow shows
# around the main window and around the progress window of a real conversion),
# and English without one (no shadow at all, never a dark frame). The pictures
# are kept in SHOTS_DIR for people to look at. Skipped (exit 77) where a tool is
# missing.
#   LookAndShadow.sh APP_DIR SHOTS_DIR
set -euo pipefail
app_dir=${1:?usage: LookAndShadow.sh APP_DIR SHOTS_DIR}
shots=${2:?usage: LookAndShadow.sh APP_DIR SHOTS_DIR}
source "$(dirname "$0")/DisplayServer.sh"
begin_check Xvfb openbox picom xdotool xwininfo import convert display ffmpeg
[ -f "$app_dir/Languages/Chinese.isl" ] || { echo "FAILED: no Languages/Chinese.isl in $app_dir" >&2; exit 1; }
mkdir -p "$shots"

# A tiny source to convert, so the progress window is a real one.
ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc=size=160x120:rate=25:duration=1 \
  -c:v mpeg4 "$work/clip.avi" || { echo "FAILED: could not make the source" >&2; exit 1; }

wait_for_size() {  # WxH → id of a visible window of that size
  local id
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
      [ "$(xwininfo -id "$id" 2>/dev/null | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h}')" = "$1" ] \
        && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
geometry() {  # id → "x y w h" on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                           /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}
grey() {  # picture x y → the red value of that pixel (the backdrop and shadow are grey)
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)]" info:
}
# Around a window: just outside it the shadow darkens what lies behind (with)
# or nothing does (without). What lies behind is the white backdrop, or for a
# window over another, that same spot in a picture taken before it appeared.
check_around() {  # picture "x y w h" with|without what [picture-before]
  local picture=$1 x y w h
  read -r x y w h <<<"$2"
  local below=$((y + h + 3)) right=$((x + w + 3)) midx=$((x + w / 2)) midy=$((y + h / 2))
  local b r b0=255 r0=255
  if [ -n "${5:-}" ]; then
    b0=$(grey "$5" $midx $below)
    r0=$(grey "$5" $right $midy)
  else
    [ "$(grey "$picture" $midx $((y + h + 40)))" -ge 250 ] || fail "$4: the backdrop below is not white"
    [ "$(grey "$picture" $((x + w + 40)) $midy)" -ge 250 ] || fail "$4: the backdrop beside is not white"
  fi
  b=$(grey "$picture" $midx $below)
  r=$(grey "$picture" $right $midy)
  echo "$step, $4: 3 px below $b (behind it $b0), 3 px beside $r (behind it $r0)"
  if [ "$3" = with ]; then
    [ $((b0 - b)) -ge 6 ] && [ $((r0 - r)) -ge 6 ] || fail "$4: no shadow around the window"
    [ $((b0 - b)) -le 120 ] && [ $((r0 - r)) -le 120 ] || fail "$4: the shadow is a dark frame, not a soft one"
  else
    [ $((b0 - b)) -le 2 ] && [ $((r0 - r)) -le 2 ] || fail "$4: something is drawn around the window without a compositor"
  fi
}

run_setting() {  # language with|without
  local language=$1 shadow=$2
  step="$language, $shadow compositor"
  local app="$work/app-$language-$shadow"
  mkdir -p "$app/Tmp" "$work/run" "$work/home/Videos"
  chmod 700 "$work/run"
  cp "$app_dir/orbisk" "$app/"
  ln -s "$app_dir/LibAV" "$app/LibAV"
  cp -r "$app_dir/Languages" "$app/"
  printf '[LANGUAGE]\nDefault=%s\n[OPTIONS]\nOutPath=%s/\n' "$language" "$work/home/Videos" >"$app/Options.ini"

  start_display
  if [ "$shadow" = with ]; then
    picom --backend xrender >"$work/picom.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do xprop -root 2>/dev/null | grep -q '_NET_WM_CM_S0\|_XROOTPMAP' && break; sleep 0.1; done
    sleep 0.5
  fi
  # A white backdrop window, so a grey shadow shows against it.
  convert -size 1280x800 xc:white "$work/white.png"
  display -geometry +0+0 "$work/white.png" >/dev/null 2>&1 &
  pids+=($!)
  wait_for_window '^ImageMagick' >/dev/null || fail "the backdrop did not appear"

  "$app/orbisk" >"$work/orbisk.log" 2>&1 &
  pids+=($!)
  local main
  main=$(wait_for_window '^Orbisk') || fail "the main window did not appear"
  local title
  title=$(xdotool getwindowname "$main")
  echo "$step: main window \"$title\""
  if [ "$language" = Chinese ]; then
    [[ "$title" == *视频转换器* ]] || fail "the title is not the Chinese one"
  else
    [[ "$title" == "Orbisk Video Converter"* ]] || fail "the title is not the English one"
  fi
  sleep 1.5
  local picture="$shots/main-$language-$shadow-compositor.png"
  import -window root "$picture"
  check_around "$picture" "$(geometry "$main")" "$shadow" "main window"

  # A real conversion: Add (the file dialog takes a typed path), Convert, Yes.
  local mx my mw mh
  read -r mx my mw mh <<<"$(geometry "$main")"
  xdotool mousemove $((mx + 306)) $((my + 51)) click 1
  sleep 1.5
  xdotool type --delay 20 "$work/clip.avi"
  xdotool key Return
  sleep 2
  local before="$work/before-progress.png"
  import -window root "$before"
  xdotool mousemove $((mx + 770)) $((my + 522)) click 1
  sleep 1
  xdotool key alt+y
  local press
  press=$(wait_for_size 312x112) || fail "no progress window appeared"
  sleep 3
  picture="$shots/progress-$language-$shadow-compositor.png"
  import -window root "$picture"
  check_around "$picture" "$(geometry "$press")" "$shadow" "progress window" "$before"
  stop_all
}

run_setting English with
run_setting Chinese with
run_setting English without
echo "passed; pictures in $shots"
