#!/usr/bin/env bash
# scripts/setup's decisions on machines in every state it meets: packages
# unknown to dpkg, not installed, left half done or installed; the locale and
# its tools present or not; root, sudo or neither. Each case builds a machine
# in a scratch folder: a package table and a locale list read and changed by
# stand-ins for dpkg-query, dpkg, apt-get, locale, locale-gen, id and sudo
# (standins/), which record what they are asked. PATH holds only those and a
# few plain tools, so the real apt-get can never run. Each case then checks
# what was done, what was printed, the exit status and the machine after.
#   SetupTest.sh SCRIPTS_DIR
set -uo pipefail
scripts=$(cd "${1:?usage: SetupTest.sh SCRIPTS_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The plain tools the script and the stand-ins use; nothing that installs.
tools=(bash env sh sed grep tail mktemp rm mv cp cat tee tr sort dirname nproc)
mkdir "$work/tools"
for t in "${tools[@]}"; do ln -s "$(command -v "$t")" "$work/tools/$t"; done

failures=0 case_failed=0 case_name=""
begin() { case_name=$1 case_failed=0; }
bad() { echo "FAILED: $case_name: $*"; [ -z "${out+x}" ] || printf '%s\n' "--- output:" "$out" "---"; case_failed=1; }
end() { if [ "$case_failed" -eq 0 ]; then echo "ok: $case_name"; else failures=$((failures + 1)); fi; }

# new_machine STATE: every package of the list in STATE ("unknown": dpkg has
# never heard of them); root; locales C and POSIX only; no /etc/locale.gen.
# locale-gen is there when the package locales is installed.
new_machine() {
  m=$(mktemp -d "$work/machine.XXXX")
  mkdir "$m/bin" "$m/tmp"
  cp -r "$here/standins" "$m/standins"
  for t in dpkg-query dpkg apt-get locale id sudo; do cp "$m/standins/$t" "$m/bin/"; done
  : >"$m/calls"
  : >"$m/packages"
  echo 0 >"$m/uid"
  printf '%s\n' C C.utf8 POSIX >"$m/locales"
  if [ "$1" != unknown ]; then
    for p in "${packages[@]}"; do echo "$p $1" >>"$m/packages"; done
    [ "$1" != ii ] || cp "$m/standins/locale-gen" "$m/bin/"
  fi
  unset out
}
# set_package NAME STATE... ("unknown" removes it; several states: one line
# per architecture)
set_package() {
  local name=$1; shift
  grep -v "^$name " "$m/packages" >"$m/packages.new"; mv "$m/packages.new" "$m/packages"
  for s in "$@"; do [ "$s" = unknown ] || echo "$name $s" >>"$m/packages"; done
}
with_locale() { echo de_DE.utf8 >>"$m/locales"; }

# run COMMAND ARGS...: runs it on the machine, in a clean environment.
run() {
  out=$(cd "$m" && env -i PATH="$m/bin:$work/tools" HOME="$m" TMPDIR="$m/tmp" \
        ORBISK_LOCALE_GEN="$m/locale.gen" "$@" 2>&1)
  status=$?
}
run_setup() { run "$BASH" "$scripts/setup" "$@"; }

# What was done, in order: apt-get, dpkg and locale-gen calls (the checks
# dpkg-query and locale -a are left out; so is sudo, checked on its own).
actions() { grep -E '^(apt-get|dpkg|locale-gen)( |$)' "$m/calls"; }
expect_actions() {
  local want; want=$(printf '%s\n' "$@")
  [ "$(actions)" = "$want" ] || bad "done: $(actions | tr '\n' ';'), expected: $(tr '\n' ';' <<<"$want")"
}
expect_status() { [ "$status" -eq "$1" ] || bad "exit status $status, expected $1"; }
expect_output() { grep -qE -- "$1" <<<"$out" || bad "output lacks /$1/"; }
expect_no_output() { ! grep -qE -- "$1" <<<"$out" || bad "output has /$1/"; }
expect_silent() { [ -z "$out" ] || bad "printed something"; }
# Every package of the list installed (on one architecture at least), none
# left half done on any.
expect_all_installed() {
  local half; half=$(grep -E ' .([HUFWt].?|.R)$' "$m/packages" | tr '\n' ';')
  [ -z "$half" ] || bad "left half done: $half"
  for p in "${packages[@]}"; do grep -qE "^$p [ih]i$" "$m/packages" || bad "$p not installed"; done
}
expect_locale_enabled_once() {
  [ "$(grep -c '^de_DE.UTF-8 UTF-8$' "$m/locale.gen" 2>/dev/null)" = 1 ] || bad "locale.gen: $(cat "$m/locale.gen" 2>&1)"
  grep -qx de_DE.utf8 "$m/locales" || bad "de_DE.utf8 not generated"
}
# The hand step names exactly these packages (in any order), after the options.
expect_hand_install() {
  local line; line=$(grep -E '^ +apt-get install -y --no-install-recommends' <<<"$out") || { bad "no apt-get install hand step"; return; }
  local got; got=$(tr ' ' '\n' <<<"${line#*--no-install-recommends}" | grep -v -e '^$' -e '^--' | sort | tr '\n' ' ')
  local want; want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  [ "$got" = "$want" ] || bad "hand step installs: $got, expected: $want"
  expect_output "as root:"
  expect_output '^ +apt-get update$'
}
expect_no_log_left() { [ -z "$(ls "$m/tmp")" ] || bad "left in TMPDIR: $(ls "$m/tmp")"; }

# The package list, as the script asks dpkg about it.
new_machine unknown
echo 1000 >"$m/uid"; rm "$m/bin/sudo"
run_setup
read -r -a packages <<<"$(sed -n 's/^dpkg-query -W -f=[^ ]* //p' "$m/calls" | head -n 1)"
for p in cmake qt6-base-dev libavcodec-dev ffmpeg libgtest-dev locales xvfb; do
  [[ " ${packages[*]} " == *" $p "* ]] || { echo "FAILED: the script does not ask about $p"; exit 1; }
done

begin "fresh root: everything installed in one apt-get call, locale list made, locale generated; then nothing left"
new_machine unknown
run_setup --if-needed
expect_status 0
expect_actions "apt-get update" "apt-get install $(printf '%s\n' "${packages[@]}" | sort | tr '\n' ' ' | sed 's/ $//')" "locale-gen"
expect_all_installed
expect_locale_enabled_once
expect_output "^setup: to install: ${packages[*]}$"
expect_output "^setup: to generate: the de_DE.UTF-8 locale$"
expect_output "^setup: done$"
expect_no_output "Selecting previously|Setting up|Generating"
expect_no_log_left
grep -q '^sudo' "$m/calls" && bad "used sudo as root"
: >"$m/calls"
run_setup --if-needed
expect_status 0
expect_silent
expect_actions
end

begin "everything installed (held, several architectures): --if-needed silent, plain run says so"
new_machine ii
with_locale
set_package ffmpeg hi
set_package libgl-dev ii rc
set_package xvfb un ii
run_setup --if-needed
expect_status 0
expect_silent
expect_actions
run_setup
expect_status 0
expect_output "^setup: every package is installed and the de_DE.UTF-8 locale is present$"
expect_actions
end

begin "some installed: only those not installed, with config files only, or unknown are installed"
new_machine ii
with_locale
set_package cmake un
set_package ninja-build rc
set_package qt6-base-dev unknown
set_package imagemagick rc ii
run_setup --if-needed
expect_status 0
expect_actions "apt-get update" "apt-get install cmake ninja-build qt6-base-dev"
expect_output "^setup: to install: cmake ninja-build qt6-base-dev$"
expect_all_installed
end

begin "unpacked and half-configured: dpkg --configure -a finishes them, apt-get is not needed"
new_machine ii
with_locale
set_package xvfb iU
set_package openbox iF
set_package picom iW
touch "$m/dpkg-interrupted"
run_setup --if-needed
expect_status 0
expect_actions "dpkg --configure -a"
expect_output "^setup: to finish configuring: xvfb openbox picom$"
expect_all_installed
end

begin "half-installed and reinstallation-required: dpkg first, then reinstalled with missing ones installed"
new_machine ii
with_locale
set_package xvfb iU
set_package picom iH
set_package imagemagick iUR
set_package cmake unknown
touch "$m/dpkg-interrupted"
run_setup
expect_status 0
expect_actions "dpkg --configure -a" "apt-get update" "apt-get install --reinstall --fix-broken cmake imagemagick picom"
expect_output "^setup: to reinstall \(left half-installed\): picom imagemagick$"
expect_all_installed
end

begin "dpkg --configure -a fails: what it left is reinstalled"
new_machine ii
with_locale
set_package xvfb iF
printf '%s\n' "dpkg: error processing package xvfb (--configure):" " dependency problems - leaving unconfigured" >"$m/fail-configure"
run_setup --if-needed
expect_status 0
expect_actions "dpkg --configure -a" "apt-get update" "apt-get install --reinstall --fix-broken xvfb"
expect_output "dpkg --configure -a failed; reinstalling what it left"
expect_all_installed
end

begin "apt-get update fails: its error, what to run by hand, exit 1, nothing installed"
new_machine unknown
echo "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Temporary failure resolving 'deb.debian.org'" >"$m/fail-update"
run_setup --if-needed
expect_status 1
expect_actions "apt-get update"
expect_output "^setup: FAILED: apt-get update$"
expect_output "^    \| E: Failed to fetch .*Temporary failure resolving"
expect_hand_install "${packages[@]}"
expect_output "^    echo 'de_DE.UTF-8 UTF-8' >> $m/locale.gen && locale-gen$"
log=$(sed -n 's/^setup: all of it is in //p' <<<"$out")
[ -n "$log" ] && grep -q "Temporary failure resolving" "$log" || bad "log not kept: '$log'"
end

begin "apt-get update cannot fetch a list (a warning to it): said at once, then install's error"
new_machine ii
with_locale
set_package xdotool un
printf '%s\n' "Err:1 http://deb.example/debian bookworm InRelease" "W: Failed to fetch http://deb.example/debian/dists/bookworm/InRelease  Could not resolve 'deb.example'" \
  "W: Some index files failed to download. They have been ignored, or old ones used instead." >"$m/warn-update"
echo "E: Unable to locate package xdotool" >"$m/fail-install"
run_setup --if-needed
expect_status 1
expect_actions "apt-get update" "apt-get install xdotool"
expect_output "^setup: apt-get update could not fetch every package list:$"
[ "$(grep -c "^    | W: Failed to fetch http://deb.example" <<<"$out")" -ge 1 ] || bad "fetch warning not shown"
expect_output "^setup: FAILED: apt-get install$"
expect_output "^    \| E: Unable to locate package xdotool$"
expect_hand_install xdotool
end

begin "apt-get install fails: its error and what to run by hand, exit 1"
new_machine ii
with_locale
set_package picom unknown
set_package xdotool rc
set_package xvfb iH
echo "E: Unable to locate package picom" >"$m/fail-install"
run_setup
expect_status 1
expect_actions "dpkg --configure -a" "apt-get update" "apt-get install --reinstall --fix-broken picom xdotool xvfb"
expect_output "^setup: FAILED: apt-get install$"
expect_output "^    \| E: Unable to locate package picom$"
expect_output "^    dpkg --configure -a$"
expect_output "^    apt-get install -y --no-install-recommends --reinstall "
expect_hand_install picom xdotool xvfb
expect_no_output "echo 'de_DE"
end

begin "apt-get install ends well yet leaves a package out: named, exit 1"
new_machine unknown
echo xdotool >"$m/apt-leaves"
run_setup --if-needed
expect_status 1
expect_output "^setup: FAILED: apt-get install ended, yet these packages are not installed: xdotool$"
expect_hand_install xdotool
expect_no_output "^setup: done"
[[ "$(actions)" != *locale-gen* ]] || bad "went on to the locale"
end

begin "not root and no sudo: says so with the commands to run as root, does nothing"
new_machine ii
echo 1000 >"$m/uid"
rm "$m/bin/sudo"
set_package cmake un
run_setup --if-needed
expect_status 1
expect_output "^setup: FAILED: installing needs root, and sudo is not installed: run scripts/setup as root$"
expect_hand_install cmake
expect_output "^    echo 'de_DE.UTF-8 UTF-8' >> $m/locale.gen && locale-gen$"
expect_actions
end

begin "not root and no sudo, nothing missing: --if-needed is silent"
new_machine ii
with_locale
echo 1000 >"$m/uid"
rm "$m/bin/sudo"
run_setup --if-needed
expect_status 0
expect_silent
end

begin "not root with sudo: every change through sudo, DEBIAN_FRONTEND kept"
new_machine ii
echo 1000 >"$m/uid"
set_package cmake un
printf '%s\n' "# de_DE.UTF-8 UTF-8" "en_US.UTF-8 UTF-8" >"$m/locale.gen"
run_setup --if-needed
expect_status 0
expect_actions "apt-get update" "apt-get install cmake" "locale-gen"
expect_all_installed
expect_locale_enabled_once
sudo_calls=$(grep -c '^sudo ' "$m/calls")
[ "$sudo_calls" -eq 4 ] || bad "sudo calls: $sudo_calls, expected 4 (update, install, sed, locale-gen)"
grep -qE '^sudo env DEBIAN_FRONTEND=noninteractive (apt-get|sed|locale-gen)' "$m/calls" || bad "sudo without DEBIAN_FRONTEND"
end

# The locale list in each state it may be found: missing (locales just
# installed by hand elsewhere), the line commented out, absent, enabled but
# not generated.
for list in missing commented absent enabled; do
  begin "locale missing, locale list $list: enabled once, generated"
  new_machine ii
  case $list in
    commented) printf '%s\n' "# de_DE ISO-8859-1" "# de_DE.UTF-8 UTF-8" "en_US.UTF-8 UTF-8" >"$m/locale.gen" ;;
    absent) printf '%s\n' "# header" "en_US.UTF-8 UTF-8" >"$m/locale.gen" ;;
    enabled) printf '%s\n' "de_DE.UTF-8 UTF-8" >"$m/locale.gen" ;;
  esac
  run_setup --if-needed
  expect_status 0
  expect_actions "locale-gen"
  expect_locale_enabled_once
  expect_output "^setup: done$"
  [ "$list" = missing ] || [ "$list" = enabled ] || grep -q '^en_US.UTF-8 UTF-8$' "$m/locale.gen" || bad "other locales lost"
  end
done

begin "locale-gen fails: its error and the locale step by hand, exit 1"
new_machine ii
echo "localedef: cannot write output files to /usr/lib/locale" >"$m/fail-locale-gen"
run_setup --if-needed
expect_status 1
expect_output "^setup: FAILED: locale-gen$"
expect_output "^    \| localedef: cannot write output files"
expect_output "^    echo 'de_DE.UTF-8 UTF-8' >> $m/locale.gen && locale-gen$"
expect_no_output "apt-get install"
end

begin "package locales installed, locale-gen missing: says where it comes from"
new_machine ii
rm "$m/bin/locale-gen"
run_setup --if-needed
expect_status 1
expect_output "^setup: FAILED: locale-gen is not installed \(it comes with the package locales\)$"
expect_hand_install locales
expect_output "^    echo 'de_DE.UTF-8 UTF-8' >> $m/locale.gen && locale-gen$"
end

begin "locale missing: the locale cannot be checked, says where it comes from"
new_machine ii
rm "$m/bin/locale"
run_setup --if-needed
expect_status 1
expect_output "^setup: FAILED: locale is not installed \(it comes with the package libc-bin\)"
expect_hand_install libc-bin
end

begin "no dpkg-query (not Debian): says so with the whole list, exit 1"
new_machine unknown
rm "$m/bin/dpkg-query"
run_setup --if-needed
expect_status 1
expect_output "^setup: FAILED: dpkg-query is not installed"
expect_hand_install "${packages[@]}"
expect_actions
end

begin "an unforeseen failure (no id command): names the command and what to do by hand, exit 1"
new_machine ii
set_package cmake un
rm "$m/bin/id"
run_setup --if-needed
expect_status 1
expect_output "^setup: FAILED: line [0-9]+ of scripts/setup \(\"uid=\\$\(id -u\)\"\) ended with status 127$"
expect_hand_install cmake
expect_actions
end

begin "an unknown argument: usage, exit 2, nothing done"
new_machine unknown
run_setup --yes
expect_status 2
expect_output "^usage: scripts/setup \[--if-needed\]$"
expect_actions
end

# scripts/run and scripts/test stop where set-up fails, with its message.
for script in run test; do
  begin "scripts/$script shows the failure of set-up and stops before building"
  new_machine unknown
  echo "E: Temporary failure resolving 'deb.debian.org'" >"$m/fail-update"
  mkdir -p "$m/tree/scripts"
  cp "$scripts/setup" "$scripts/$script" "$m/tree/scripts/"
  printf '%s\n' '#!/usr/bin/env bash' 'touch "$(dirname "$0")/../built"' >"$m/tree/scripts/build"
  chmod +x "$m/tree/scripts/"*
  run "$BASH" "$m/tree/scripts/$script"
  [ "$status" -ne 0 ] || bad "exit status 0"
  expect_output "^setup: FAILED: apt-get update$"
  expect_output "E: Temporary failure resolving"
  expect_hand_install "${packages[@]}"
  [ ! -e "$m/tree/built" ] || bad "went on to build"
  end
done

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
