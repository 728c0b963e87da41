# Sourced by the install checks: every file an install puts under its prefix,
# relative to it, sorted. The man page's name is the caller's (a package
# compresses it).
#   expected_files SOURCE_DIR APP_ID MAN_PAGE
expected_files() {
  local source_dir=$1 id=$2 man_page=$3 file
  {
    echo "bin/orbisk"
    echo "bin/orbisk-convert"
    echo "lib/orbisk/LibAV/liborbisk-engine.so"
    for file in "$source_dir"/Languages/*.idx "$source_dir"/Languages/*.isl "$source_dir"/Languages/*.bmp; do
      echo "share/orbisk/Languages/$(basename "$file")"
    done
    echo "share/applications/$id.desktop"
    echo "share/metainfo/$id.metainfo.xml"
    echo "share/icons/hicolor/48x48/apps/$id.png"
    echo "share/icons/hicolor/128x128/apps/$id.png"
    echo "share/icons/hicolor/256x256/apps/$id.png"
    echo "share/icons/hicolor/scalable/apps/$id.svg"
    echo "share/man/man1/$man_page"
  } | LC_ALL=C sort
}
