#!/usr/bin/env bash
# Window test processes started at once, each in a network namespace of its own, as the test runs
# of several checkouts on one machine are: they share /tmp and its X socket folder but not their
# abstract sockets. Each one must get a display of its own and reach its first test; a start that
# waits on a display that another server took, or that reset under it, is caught by the bound.
#   PrivateDisplayTest.sh [processes] [rounds]
set -euo pipefail
: "${ZELKA_WINDOW_TESTS:?the window test executable (ZELKA_WINDOW_TESTS) is not set}"
processes=${1:-6}
rounds=${2:-3}
bound=60  # seconds; a start takes a few, a hung one never ends
case_name=WindowTreeDump.OneLinePerWindowInCreationOrderWithDepth

# As root a namespace of its own, else through a user namespace; nothing here without one.
ns=(unshare -n)
if ! unshare -n true 2>/dev/null; then
  if unshare -rn true 2>/dev/null; then ns=(unshare -rn); else
    echo "no network namespace can be made here: skipped"
    exit 77
  fi
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
for round in $(seq "$rounds"); do
  pids=()
  for i in $(seq "$processes"); do
    # shellcheck disable=SC2016
    ZELKA_TEST_PRIVATE_DISPLAY=1 timeout -s KILL "$bound" "${ns[@]}" bash -c \
      'ip link set lo up 2>/dev/null || true; exec "$0" --gtest_filter="$1"' \
      "$ZELKA_WINDOW_TESTS" "$case_name" >"$tmp/$round-$i.log" 2>&1 &
    pids+=("$!")
  done
  for i in $(seq "$processes"); do
    rc=0
    wait "${pids[$((i - 1))]}" || rc=$?
    log=$tmp/$round-$i.log
    if ! grep -q "^\[ RUN      \] $case_name" "$log"; then
      echo "FAIL: round $round, process $i (exit $rc) never reached its first test:" >&2
      cat "$log" >&2
      failures=$((failures + 1))
    elif [ "$rc" != 0 ]; then
      echo "FAIL: round $round, process $i ended with $rc:" >&2
      cat "$log" >&2
      failures=$((failures + 1))
    fi
  done
done
pids=()
total=$((processes * rounds))
echo "$((total - failures)) passed, $failures failed (window test processes, $processes at once in namespaces of their own)"
[ "$failures" = 0 ]
