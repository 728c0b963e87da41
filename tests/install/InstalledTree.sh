#!/usr/bin/env bash
# Installs the current build into a scratch prefix (cmake --install) and checks
# what a desktop and a user find there: every file in its place and nothing
# else, the languages as shipped, executables without a run path and with
# every library found, a desktop entry and a metainfo file the freedesktop
# validators pass, icons of the sizes their folders claim, the entry's icon and
# the metainfo's launchable naming installed files, and a man page that renders
# without warnings and documents every option and exit status of the tool.
#   InstalledTree.sh BUILD_DIR SOURCE_DIR APP_ID
set -euo pipefail
build_dir=${1:?usage: InstalledTree.sh BUILD_DIR SOURCE_DIR APP_ID}
source_dir=${2:?}
id=${3:?}
for tool in desktop-file-validate appstreamcli groff readelf; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed (scripts/setup installs it)" >&2; exit 1; }
done
source "$(dirname "$0")/ExpectedFiles.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; echo "FAILED: cmake --install" >&2; exit 1; }

# Every file in its place, and nothing the program does not need.
(cd "$prefix" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort >"$work/installed"
expected_files "$source_dir" "$id" orbisk-convert.1 >"$work/expected"
diff -u "$work/expected" "$work/installed" >&2 || fail "the installed files differ from the layout (- expected, + installed)"
for file in "$source_dir"/Languages/*.idx "$source_dir"/Languages/*.isl "$source_dir"/Languages/*.bmp; do
  cmp -s "$file" "$prefix/share/orbisk/Languages/$(basename "$file")" || fail "Languages/$(basename "$file") differs from the shipped file"
done
for program in orbisk orbisk-convert; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

# Qt and FFmpeg come from the system: no run path, least of all into the build.
for file in bin/orbisk bin/orbisk-convert lib/orbisk/LibAV/liborbisk-engine.so; do
  [ -f "$prefix/$file" ] || continue
  paths=$(readelf -d "$prefix/$file" | grep -E '\((RPATH|RUNPATH)\)' || true)
  [ -z "$paths" ] || fail "$file carries a run path: $paths"
  missing=$(ldd "$prefix/$file" 2>&1 | grep 'not found' || true)
  [ -z "$missing" ] || fail "$file: libraries not found: $missing"
done

# The desktop entry and the metainfo as the freedesktop tools judge them:
# no error, no warning (hints and pedantic remarks aside).
entry=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" >"$work/desktop.log" 2>&1 || fail "desktop-file-validate: $(cat "$work/desktop.log")"
  grep -E '(error|warning):' "$work/desktop.log" >&2 && fail "desktop-file-validate reports problems"
  grep -qx 'Exec=orbisk %F' "$entry" || fail "the entry does not start orbisk with the files: $(grep '^Exec=' "$entry")"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  for folder in 48x48 128x128 256x256; do
    [ -f "$prefix/share/icons/hicolor/$folder/apps/$icon.png" ] || fail "the entry's icon \"$icon\" has no $folder picture"
  done
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the entry's icon \"$icon\" has no scalable picture"
  grep -q '^StartupWMClass=.' "$entry" || fail "the entry names no window class"
fi
if [ -f "$metainfo" ]; then
  for command in "validate --no-net $metainfo" "validate-tree --no-net $prefix"; do
    status=0
    appstreamcli $command >"$work/appstream.log" 2>&1 || status=$?
    if [ $status != 0 ] || grep -qE '^(E|W):' "$work/appstream.log"; then
      cat "$work/appstream.log" >&2
      fail "appstreamcli $command (status $status)"
    fi
  done
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "the metainfo does not launch the installed entry $id.desktop"
  version=$("$prefix/bin/orbisk-convert" --version | sed -n 's/^orbisk-convert //p')
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release of version $version"
fi

# Each PNG is as large as its folder says (width and height from its header).
for size in 48 128 256; do
  picture=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$picture" ] || continue
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$picture")
  width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
  height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
  [ "${width}x$height" = "${size}x$size" ] || fail "the ${size}x$size icon is ${width}x$height"
done

# The man page renders without a warning and keeps up with the tool: every
# option and exit status its --help names is in the page, as is its version.
man_page=$prefix/share/man/man1/orbisk-convert.1
if [ -f "$man_page" ]; then
  groff -man -Tutf8 -ww -z "$man_page" >"$work/groff.log" 2>&1 || fail "groff failed on the man page"
  [ -s "$work/groff.log" ] && fail "groff warns about the man page: $(cat "$work/groff.log")"
  page=$(groff -man -Tutf8 -P-cbou "$man_page" 2>/dev/null)
  help=$("$prefix/bin/orbisk-convert" --help)
  # Options as the help names them; "-c:v" and the like are ffmpeg's, in an example.
  for option in $(grep -oE '(^|[ ,[])--?[a-z][a-z-]*([ ,=]|]|$)' <<<"$help" | grep -oE -- '--?[a-z][a-z-]*' | sort -u); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$page" || fail "the man page does not name $option"
  done
  statuses=$(sed -n '/^Exit status:/,/^$/p' <<<"$help" | grep -oE '\b[0-9]{1,3}\b' | sort -u)
  [ -n "$statuses" ] || fail "orbisk-convert --help names no exit status"
  exit_section=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$page")
  for status in $statuses; do
    grep -qE "^ +$status( |$)" <<<"$exit_section" || fail "the man page's EXIT STATUS lacks $status"
  done
  grep -q "Orbisk Video Converter $version" <<<"$page" || fail "the man page does not show version $version"
fi

[ $failures = 0 ] || exit 1
echo "passed: $(wc -l <"$work/installed") files installed as laid out"
