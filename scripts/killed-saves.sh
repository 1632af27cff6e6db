#!/usr/bin/env bash
# Kills a saving child process 300 times (or $1 times) at random moments and
# checks that each kill leaves the old or the new file and one temporary at most.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${NORVA_BUILD_DIR:-$root/build}"
NORVA_KILLED_SAVES="${1:-300}" exec "$build/tests/CoreTests" \
  --gtest_filter='AtomicSave.KilledSavesLeaveOldOrNewFileAndOneTemporaryAtMost'
