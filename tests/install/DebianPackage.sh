#!/usr/bin/env bash
# Builds the Debian package of the current build (scripts/package --no-build)
# and checks it without installing it: its name and fields, Depends worked out
# by dpkg-shlibdeps (versioned, naming the Qt and FFmpeg libraries the files
# link), and its contents: the install layout under /usr with the man page
# compressed and the copyright notice, owned by root, nothing outside /usr.
#   DebianPackage.sh BUILD_DIR SOURCE_DIR APP_ID
set -euo pipefail
build_dir=${1:?usage: DebianPackage.sh BUILD_DIR SOURCE_DIR APP_ID}
source_dir=${2:?}
id=${3:?}
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed (scripts/setup installs dpkg-dev)" >&2; exit 1; }
done
source "$(dirname "$0")/ExpectedFiles.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

ORBISK_BUILD_DIR=$build_dir "$source_dir/scripts/package" --no-build --output "$work/out" >"$work/package.log" 2>&1 \
  || { cat "$work/package.log" >&2; echo "FAILED: scripts/package" >&2; exit 1; }
[ -s "$work/package.log" ] && [ "$(wc -l <"$work/package.log")" != 1 ] && fail "scripts/package said more than the package's name: $(cat "$work/package.log")"

version=$("$build_dir/app/orbisk-convert" --version | sed -n 's/^orbisk-convert //p')
architecture=$(dpkg --print-architecture)
deb=$work/out/orbisk_${version}_${architecture}.deb
[ "$(ls "$work/out")" = "$(basename "$deb")" ] || { echo "FAILED: the output folder holds $(ls "$work/out"), not $(basename "$deb")" >&2; exit 1; }
[ "$(tail -n1 "$work/package.log")" = "$deb" ] || fail "scripts/package named $(tail -n1 "$work/package.log"), not $deb"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = orbisk ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"
# The libraries of the window, the engine module and the C++ run time, each
# with the lowest version the files need, as dpkg-shlibdeps writes them.
for library in 'libqt6widgets6' 'libqt6core6' 'libavcodec[0-9]+' 'libavformat[0-9]+' 'libavfilter[0-9]+' \
  'libswscale[0-9]+' 'libswresample[0-9]+' 'libavutil[0-9]+' 'libc6' 'libstdc\+\+6'; do
  grep -qE "(^|, )$library \(>= [^)]+\)" <<<"$depends" || fail "Depends lacks a versioned $library"
done
installed_size=$(field Installed-Size)
[ "$installed_size" -gt 0 ] 2>/dev/null || fail "Installed-Size: $installed_size"

# The contents: the install layout under usr/, every entry root's.
dpkg-deb --contents "$deb" >"$work/contents"
awk '$2 != "root/root" {print}' "$work/contents" | grep . >&2 && fail "entries not owned by root"
awk '{print $6}' "$work/contents" | grep -vE '^\./(usr/.*)?$' | grep . >&2 && fail "entries outside /usr"
awk '$1 ~ /^-/ {print $6}' "$work/contents" | sed 's|^\./usr/||' | LC_ALL=C sort >"$work/packaged"
{ expected_files "$source_dir" "$id" orbisk-convert.1.gz; echo share/doc/orbisk/copyright; } | LC_ALL=C sort >"$work/expected"
diff -u "$work/expected" "$work/packaged" >&2 || fail "the packaged files differ from the layout (- expected, + packaged)"
grep -qE '^-rw-r--r-- .* \./usr/lib/orbisk/LibAV/liborbisk-engine\.so$' "$work/contents" \
  || fail "the engine module is not a plain 0644 file: $(grep liborbisk-engine "$work/contents")"

# Stripped: the package carries no debugging sections.
dpkg-deb --extract "$deb" "$work/root"
for file in usr/bin/orbisk usr/bin/orbisk-convert usr/lib/orbisk/LibAV/liborbisk-engine.so; do
  readelf -S "$work/root/$file" | grep -q '\.debug_info' && fail "$file is not stripped"
done
gzip -t "$work/root/usr/share/man/man1/orbisk-convert.1.gz" || fail "the man page is not a whole gzip file"

[ $failures = 0 ] || exit 1
echo "passed: $(basename "$deb"), $(wc -l <"$work/packaged") files"
