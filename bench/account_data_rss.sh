#!/bin/sh
# Peak resident memory and time of `velmora --dev-server` while it answers
# GET /api/account-data for the large generated installation (one account of
# the generator's large size: 50 characters, 40,000 auction items with 30
# days of history, 47 MB; and 9 small ones).
#
#   bench/account_data_rss.sh [build folder] [port]
#
# For each request: the server's resident set before it, its peak during it
# (VmHWM after resetting it through /proc/<pid>/clear_refs) and the time.
# "first" is the first load, "unchanged" a repeat, "changed" follows a
# rewrite of the large file; "plain" asks without compression, "browser"
# with the Accept-Encoding a browser sends.
set -eu

BUILD=${1:-build-bench}
PORT=${2:-18765}
VELMORA=$BUILD/velmora
SVGEN=$BUILD/velmora-svgen
WORK=$(mktemp -d /tmp/velmora-rss-XXXXXX)
PID=
cleanup() {
  if [ -n "$PID" ]; then kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# The generator dates every file alike, and of equal scan times the earlier
# account's scan is kept: the large account sorts first.
INST="$WORK/World of Warcraft/_anniversary_"
for i in 1 2 3 4 5 6 7 8 9; do
  mkdir -p "$INST/WTF/Account/ACCOUNT$i/SavedVariables"
  "$SVGEN" --size small --seed $((i + 1)) -o "$INST/WTF/Account/ACCOUNT$i/SavedVariables/VelmoraCompanion.lua"
done
LARGE="$INST/WTF/Account/ACCOUNT0/SavedVariables/VelmoraCompanion.lua"
mkdir -p "$(dirname "$LARGE")"
"$SVGEN" --size large --seed 10 -o "$LARGE"

XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" HOME="$WORK" RAG_SERVICE_URL=http://127.0.0.1:9 \
  "$VELMORA" --dev-server --port "127.0.0.1:$PORT" >"$WORK/server.log" 2>&1 &
PID=$!
URL="http://127.0.0.1:$PORT"
i=0
until curl -sf "$URL/api/health" >/dev/null; do
  i=$((i + 1))
  [ $i -lt 100 ] || { echo "server did not start"; cat "$WORK/server.log"; exit 1; }
  sleep 0.1
done
curl -sf -X POST -H 'Content-Type: application/json' -d "{\"path\":\"$INST\"}" "$URL/api/wow-path" >/dev/null

kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$PID/status"; }

measure() {
  label=$1
  shift
  before=$(kib VmRSS)
  echo 5 >"/proc/$PID/clear_refs"
  took=$(curl -s -o "$WORK/answer" -w '%{time_total}' "$@" "$URL/api/account-data")
  peak=$(kib VmHWM)
  printf '%-22s rss_before=%5d MiB  peak=%5d MiB  growth=%5d MiB  time=%6.3f s  answer=%d bytes\n' \
    "$label" $((before / 1024)) $((peak / 1024)) $(((peak - before) / 1024)) "$took" "$(wc -c <"$WORK/answer")"
}

measure first/plain
measure unchanged/plain
measure unchanged/plain
measure unchanged/browser -H 'Accept-Encoding: gzip, deflate, br'
"$SVGEN" --size large --seed 11 -o "$LARGE"
measure changed/plain
"$SVGEN" --size large --seed 10 -o "$LARGE"
measure changed/browser -H 'Accept-Encoding: gzip, deflate, br'
