#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed game
# from another directory: it must come up on the installed demo data (its
# game directory under share/ takes the running game's instance lock, and it
# is still running after its start) and end cleanly when asked to stop.
# Everything it made goes, whatever the outcome.
set -euo pipefail
build="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/kar8-install-test-XXXXXX")"
pid=""
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "install test: $*" >&2
  [[ -f "$work/game.log" ]] && sed 's/^/  game: /' "$work/game.log" >&2
  exit 1
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
game_dir="$work/prefix/share/karrowen8"
for path in bin/Karrowen8 bin/vidconf libexec/karrowen8/Karrowen8 libexec/karrowen8/vidconf; do
  [[ -x "$work/prefix/$path" ]] || fail "$path is not installed"
done
for path in 3DVideo.CFG Data Levels; do
  [[ -e "$game_dir/$path" ]] || fail "the demo's $path is not in share/karrowen8"
done

mkdir "$work/elsewhere"
cd "$work/elsewhere"
"$work/prefix/bin/Karrowen8" /WINDOW /NOSOUND >"$work/game.log" 2>&1 &
pid=$!
# The game takes its instance lock in its game directory at start.
for _ in $(seq 1 100); do
  [[ -e "$game_dir/Karrowen8.lock" ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
[[ -e "$game_dir/Karrowen8.lock" ]] || fail "the game did not start in its installed directory"
# A game that found no data would have stopped with its fatal error by now.
sleep 5
kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; fail "the game stopped on its own"; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[[ $status -eq 0 ]] || fail "the game ended with status $status when asked to stop"
[[ -z "$(ls -A "$work/elsewhere")" ]] || fail "the game wrote into the directory it was started from"
echo "install test: the installed game ran on its demo from $work/elsewhere"
