#!/bin/sh
# Installs the build into a temporary prefix and checks that every file a
# desktop needs is where it looks for it, and that the menu entry and the
# AppStream description pass their validators.
#   check_install.sh <build folder> <application id>
set -eu
BUILD=$1
ID=$2
PREFIX=$(mktemp -d /tmp/velmora-install-XXXXXX)
trap 'rm -rf "$PREFIX"' EXIT

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

fail=0
expect() {
  if [ ! -s "$PREFIX/$1" ]; then echo "missing: $1"; fail=1; fi
}
expect bin/velmora
[ -x "$PREFIX/bin/velmora" ] || { echo "bin/velmora is not executable"; fail=1; }
expect "share/applications/$ID.desktop"
expect "share/metainfo/$ID.metainfo.xml"
for size in 16 32 48 64 128 256; do
  expect "share/icons/hicolor/${size}x${size}/apps/$ID.png"
done
expect "share/icons/hicolor/scalable/apps/$ID.svg"
expect "share/velmora/addon/VelmoraCompanion/VelmoraCompanion.toc"
[ $fail -eq 0 ] || exit 1

desktop-file-validate "$PREFIX/share/applications/$ID.desktop"
appstreamcli validate --no-net "$PREFIX/share/metainfo/$ID.metainfo.xml"

# The entry starts the installed program, shows its icon and matches its window.
entry="$PREFIX/share/applications/$ID.desktop"
grep -qx "Exec=velmora" "$entry" || { echo "the menu entry does not start velmora"; exit 1; }
grep -qx "Icon=$ID" "$entry" || { echo "the menu entry's icon is not $ID"; exit 1; }
grep -qx "StartupWMClass=velmora" "$entry" || { echo "the menu entry does not match the window's class"; exit 1; }
grep -qx "Categories=Game;Utility;" "$entry" || { echo "the menu entry's categories are wrong"; exit 1; }
# The installed program runs (its page and data are inside it).
HOME="$PREFIX" XDG_STATE_HOME="$PREFIX/state" "$PREFIX/bin/velmora" --print-operations | grep -q "GetAccountData"
echo "installed layout is complete"
