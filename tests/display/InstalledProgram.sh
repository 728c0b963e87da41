#!/usr/bin/env bash
# The program as a user gets it from an install: the build installed into a
# scratch prefix and started from there, as the desktop entry starts it (by
# name from PATH), on a private X server with a new user's home. The window
# opens; a second start with two files, as "Open with" runs it, hands them to
# the running copy and ends at once with status 0 and no notice; closing the
# window writes the settings into the user's config folder and nothing into
# the prefix. Skipped (exit 77) where there is no Xvfb.
#   InstalledProgram.sh BUILD_DIR APP_ID
set -euo pipefail
build_dir=${1:?usage: InstalledProgram.sh BUILD_DIR APP_ID}
id=${2:?usage: InstalledProgram.sh BUILD_DIR APP_ID}
source "$(dirname "$0")/DisplayServer.sh"
begin_check Xvfb xwininfo xprop xdotool openbox ffmpeg

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install"
: >"$work/install.log"
touch "$work/installed-mark"
mkdir -p "$work/run" "$work/home" "$work/media"
chmod 700 "$work/run"
ffmpeg -v error -nostdin -f lavfi -i testsrc=size=160x120:rate=10:duration=1 -c:v mpeg4 "$work/media/a.mp4"
cp "$work/media/a.mp4" "$work/media/b.mkv"

start_display
# A new user: no XDG folders set, so the defaults under $HOME apply.
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
export PATH="$prefix/bin:$PATH"
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/$id.desktop")
[ "$exec_line" = "orbisk %F" ] || fail "the entry starts \"$exec_line\""

cd "$work/media"
orbisk >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
main=$(wait_for_window '^Orbisk Video Converter') || fail "the installed program's window did not appear"
echo "installed program: window $main"

orbisk a.mp4 b.mkv >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
for _ in $(seq 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && fail "the later start did not end (a notice may be waiting)"
status=0
wait "$second" || status=$?
[ $status = 0 ] || fail "the later start ended with status $status"
xdotool search --name '^Information$' >/dev/null 2>&1 && fail "the later start showed a notice"
kill -0 "$first" 2>/dev/null || fail "the running copy ended"
count=$(xdotool search --onlyvisible --name '^Orbisk Video Converter' 2>/dev/null | wc -l)
[ "$count" = 1 ] || fail "$count main windows are shown"
echo "later start with two files: handed over, status 0"

# Closed as a user closes it (the window manager's close), the program saves
# its settings; an installed program keeps them in the user's config folder.
# Found again: bringing the window to the front for the hand-over may have
# given it a new id. The keys go to the active window, as a user's would.
main=$(wait_for_window '^Orbisk Video Converter') || fail "the main window is gone after the hand-over"
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "the window did not close"
settings=$HOME/.config/orbisk/Options.ini
[ -f "$settings" ] || fail "no settings in $HOME/.config/orbisk/ after closing: $(find "$HOME" -type f | head)"
grep -q '^Default=English' "$settings" || fail "the settings file holds no language: $(cat "$settings")"
written=$(find "$prefix" -newer "$work/installed-mark" \( -type f -o -type d \) -print | head -n 5)
[ -z "$written" ] || fail "the program wrote into its installed prefix: $written"
echo "closed: settings in ~/.config/orbisk/Options.ini, nothing written in the prefix"
echo "passed"
