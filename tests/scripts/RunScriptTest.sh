#!/usr/bin/env bash
# scripts/run with stand-ins for the console and the simulator. Two cases:
#   term   the first run's settings.ini is complete (the seed's defaults, the connection keys
#          pointing at the simulator), and a TERM to the script's process stops both programs
#          before the script ends;
#   build  a copy of the scripts with stand-ins for the install and for cmake: the run builds
#          exactly its three programs, nothing else.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
: "${ZELKA_SEED:?the seed tool (ZELKA_SEED) is not set}"
tmp=$(mktemp -d)
runner=
cleanup() {
  for f in "$tmp"/run/console.pid "$tmp"/run/sim.pid; do [ -f "$f" ] && kill -KILL "$(cat "$f")" 2>/dev/null || true; done
  [ -n "$runner" ] && kill -KILL "$runner" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "0 passed, 1 failed"; exit 1; }

if [ "${1:-term}" = build ]; then
  mkdir -p "$tmp/tree/scripts" "$tmp/bin" "$tmp/run"
  cp "$root/scripts/run" "$root/scripts/build" "$tmp/tree/scripts/"
  printf '#!/bin/sh\ntouch "%s/deps-ran"\n' "$tmp" > "$tmp/tree/scripts/deps"
  # Records each call; builds nothing.
  printf '#!/bin/sh\necho "$*" >> "%s/cmake.log"\n' "$tmp" > "$tmp/bin/cmake"
  printf '#!/bin/sh\nexit 0\n' > "$tmp/fake-console"
  printf '#!/bin/sh\nexec sleep 300\n' > "$tmp/fake-sim"
  chmod +x "$tmp/tree/scripts/deps" "$tmp/bin/cmake" "$tmp/fake-console" "$tmp/fake-sim"
  PATH="$tmp/bin:$PATH" HOME="$tmp/home" ZELKA_RUN_DIR="$tmp/run" ZELKA_CONSOLE="$tmp/fake-console" \
    ZELKA_SIMULATOR="$tmp/fake-sim" ZELKA_SEED="$ZELKA_SEED" timeout 60 "$tmp/tree/scripts/run" \
    >"$tmp/run.log" 2>&1 || { cat "$tmp/run.log" >&2; fail "scripts/run failed"; }
  [ -f "$tmp/deps-ran" ] || fail "scripts/run did not install what is missing"
  builds=$(grep -c -- '--build' "$tmp/cmake.log" || true)
  [ "$builds" = 1 ] || { cat "$tmp/cmake.log" >&2; fail "expected one build, saw $builds"; }
  line=$(grep -- '--build' "$tmp/cmake.log")
  case "$line" in *" --target "*) ;; *) fail "the build names no targets (it builds everything): $line" ;; esac
  built=$(echo "${line#* --target }" | tr ' ' '\n' | sort | paste -sd ' ' -)
  [ "$built" = "boardsim zelka zelka-seed-settings" ] || fail "built: $built"
  echo "1 passed, 0 failed"
  exit 0
fi

for name in console sim; do
  printf '#!/bin/sh\necho $$ > %s.pid\nexec sleep 300\n' "$name" > "$tmp/fake-$name"
  chmod +x "$tmp/fake-$name"
done
mkdir -p "$tmp/home" "$tmp/run"
printf '[Motion]\nSafeZMm=12.5\n' > "$tmp/run/settings.ini"

HOME="$tmp/home" ZELKA_RUN_SKIP_BUILD=1 ZELKA_RUN_DIR="$tmp/run" ZELKA_CONSOLE="$tmp/fake-console" \
  ZELKA_SIMULATOR="$tmp/fake-sim" ZELKA_SEED="$ZELKA_SEED" "$root/scripts/run" >"$tmp/run.log" 2>&1 &
runner=$!

for _ in $(seq 300); do
  [ -s "$tmp/run/console.pid" ] && [ -s "$tmp/run/sim.pid" ] && break
  sleep 0.1
done
[ -s "$tmp/run/console.pid" ] && [ -s "$tmp/run/sim.pid" ] || { cat "$tmp/run.log" >&2; fail "the stand-ins did not start"; }
console=$(cat "$tmp/run/console.pid")
sim=$(cat "$tmp/run/sim.pid")

grep -qx 'SafeZMm=12.5' "$tmp/run/settings.ini" || fail "a present value was changed"
grep -qx 'IP=127.0.0.1' "$tmp/run/settings.ini" || fail "the console does not point at the simulator"
grep -q '^XStepsPerMm=' "$tmp/run/settings.ini" || fail "the first run's settings.ini lacks the motion keys"
grep -q '^KeyXPlus=' "$tmp/run/settings.ini" || fail "the first run's settings.ini lacks the jog keys"

kill -TERM "$runner"
for _ in $(seq 300); do kill -0 "$runner" 2>/dev/null || break; sleep 0.1; done
kill -0 "$runner" 2>/dev/null && fail "scripts/run did not end after TERM"
wait "$runner" 2>/dev/null || true
runner=
kill -0 "$console" 2>/dev/null && fail "the console was left running"
kill -0 "$sim" 2>/dev/null && fail "the simulator was left running"
echo "1 passed, 0 failed"
