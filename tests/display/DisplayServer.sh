# Sourced by the real-display checks, first thing: the common start of a check
# (begin_check), a private X server with a window manager, and waiting for
# windows. A check keeps the ids of what it starts in the array pids, so that
# they are stopped at its end (or by stop_all), and its logs as $work/*.log.

# Skips the check (exit 77) unless every tool named is installed; makes the
# scratch folder $work, removed at exit with everything in pids stopped.
begin_check() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup installs it)"; exit 77; }
  done
  work=$(mktemp -d)
  pids=()
  trap 'stop_all; rm -rf "$work"' EXIT
}

stop_all() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}

# Ends the check: why, in which step ($step, when a check names its steps),
# the end of every log, and the named windows on the screen.
fail() {
  echo "FAILED${step:+ ($step)}: $*" >&2
  for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- $(basename "$log"):"; tail -n 40 "$log"; }; done >&2
  xwininfo -root -tree 2>/dev/null | grep -v 'has no name' | head -n 20 >&2 || true
  exit 1
}

# Starts Xvfb on a free display (-displayfd says which) and, where installed,
# openbox (then wm=1), and points this shell's programs at them.
start_display() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
  : >"$work/display"
  export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
  wm=0
  command -v openbox >/dev/null || return 0
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wm=1
  # A window mapped while the manager is still starting can stay unmapped:
  # wait until it announces itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}

# Prints the id of the first visible window whose title matches; fails after
# 30 s (a loaded machine can take that long).
wait_for_window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
