#!/bin/sh
# Builds the .deb from the install rules and checks its name, its fields, that
# its dependencies came from the program's libraries, and its contents.
#   check_deb.sh <build folder> <version>
set -eu
BUILD=$1
VERSION=$2
OUT=$(mktemp -d /tmp/velmora-deb-XXXXXX)
trap 'rm -rf "$OUT"' EXIT

(cd "$BUILD" && cpack -G DEB -B "$OUT" >"$OUT/cpack.log" 2>&1) || { cat "$OUT/cpack.log"; exit 1; }
DEB="$OUT/velmora_${VERSION}_amd64.deb"
[ -f "$DEB" ] || { echo "no $DEB"; ls "$OUT"; exit 1; }

field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = velmora ] || { echo "wrong package name"; exit 1; }
[ "$(field Version)" = "$VERSION" ] || { echo "wrong version"; exit 1; }
depends=$(field Depends)
for library in libwebkit2gtk-4.1-0 libgtk-3-0 libsqlite3-0 libcurl4 libsodium23 liblua5.1-0 libsecret-1-0; do
  case "$depends" in
    *"$library"*) ;;
    *) echo "Depends lacks $library: $depends"; exit 1 ;;
  esac
done

contents=$(dpkg-deb -c "$DEB")
for file in ./usr/bin/velmora ./usr/share/applications/app.velmora.Velmora.desktop \
            ./usr/share/metainfo/app.velmora.Velmora.metainfo.xml \
            ./usr/share/icons/hicolor/256x256/apps/app.velmora.Velmora.png \
            ./usr/share/velmora/addon/VelmoraCompanion/VelmoraCompanion.toc; do
  echo "$contents" | grep -q " $file\$" || { echo "the package lacks $file"; exit 1; }
done
echo "package $(basename "$DEB"): $(du -h "$DEB" | cut -f1), Depends: $depends"
