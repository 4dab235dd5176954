#!/usr/bin/env bash
# Installs every system package the build, the program and the tests need (Debian 12).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libfmt-dev nlohmann-json3-dev libcli11-dev libcpp-httplib-dev
  liblua5.1-0-dev lua5.1 libsqlite3-dev libcurl4-openssl-dev libsodium-dev libzstd-dev
  libpq-dev postgresql
  libwebkit2gtk-4.1-dev libgtk-3-dev libayatana-appindicator3-dev libsecret-1-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils minisign dbus-daemon
  appstream desktop-file-utils dpkg-dev
  clang libclang-rt-14-dev
  chromium webkit2gtk-driver
)
# The page is built with Node 20.19 or newer and npm. A Node already on PATH
# (for example from NodeSource) is kept, never replaced. Debian 12's own is
# older; the CMake configuration says so when it is the one found.
if ! command -v node >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
