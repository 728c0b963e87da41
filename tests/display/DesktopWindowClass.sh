#!/usr/bin/env bash
# Starts the real program on a private X server and checks that its window's
# class (WM_CLASS) is the one the desktop entry names in StartupWMClass, which
# is how a desktop ties the window to its launcher, icon and "Open with" entry.
# Skipped (exit 77) where there is no Xvfb.
#   DesktopWindowClass.sh APP_DIR DESKTOP_ENTRY
set -euo pipefail
app_dir=${1:?usage: DesktopWindowClass.sh APP_DIR DESKTOP_ENTRY}
entry=${2:?usage: DesktopWindowClass.sh APP_DIR DESKTOP_ENTRY}
source "$(dirname "$0")/DisplayServer.sh"
begin_check Xvfb xprop xdotool

wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ] || fail "$entry names no StartupWMClass"

# A program folder of its own, so closing touches nothing other tests use.
mkdir -p "$work/app/Tmp" "$work/run" "$work/home"
chmod 700 "$work/run"
cp "$app_dir/orbisk" "$work/app/"
ln -s "$app_dir/LibAV" "$work/app/LibAV"

start_display

"$work/app/orbisk" >"$work/program.log" 2>&1 &
pids+=($!)
main=$(wait_for_window '^Orbisk Video Converter') || fail "the main window did not appear"
# WM_CLASS(STRING) = "instance", "class": desktops match the class.
class=$(xprop -id "$main" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
echo "window class \"$class\", StartupWMClass \"$wm_class\""
[ "$class" = "$wm_class" ] || fail "the window's class \"$class\" is not the entry's \"$wm_class\""
echo "passed"
