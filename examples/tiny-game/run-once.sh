#!/usr/bin/env bash
# run-once.sh <tiny-game> <zorvan-emulator>: starts the emulator on a free loopback port, its store
# stocked by the example configuration that lies beside it, runs the tiny game once against it with
# a data folder of its own, and answers the game's exit status (and failure when a screen's picture
# is missing).
set -euo pipefail
game=$1
emulator=$2
work=$(mktemp -d)
"$emulator" --port 0 --settings "$work/settings.json" --config "$(dirname "$emulator")/zorvan-emulator.example.json" \
  >"$work/emulator.log" 2>&1 &
emulator_pid=$!
trap 'kill "$emulator_pid" 2>/dev/null || true; wait "$emulator_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
# The emulator says where it listens once its settings file is written.
for _ in $(seq 300); do
  grep -q "^listening on" "$work/emulator.log" && break
  kill -0 "$emulator_pid" 2>/dev/null || { cat "$work/emulator.log" >&2; exit 1; }
  sleep 0.1
done
mkdir "$work/screens"
ZORVAN_SETTINGS="$work/settings.json" XDG_DATA_HOME="$work/data" timeout 60 "$game" "$work/screens" 2>"$work/game.err" || {
  status=$?
  cat "$work/game.err" >&2
  exit "$status"
}
# A picture of each screen the game went through.
for picture in licence sign-in; do
  [ -s "$work/screens/$picture.png" ] || { echo "no picture of the $picture screen" >&2; exit 1; }
done
