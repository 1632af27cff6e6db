#!/usr/bin/env bash
# Kills saving child processes 300 times (or $1 times) at random moments: the
# engine's safe save (each kill leaves the old or the new file and one
# temporary at most) and the prefab editor's save of a 1 000-object draft (the
# prefab stays whole, and the temporary files the kills left are gone, and
# were never listed, once the project opens again).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${NORVA_BUILD_DIR:-$root/build}"
export NORVA_KILLED_SAVES="${1:-300}"
"$build/tests/CoreTests" --gtest_filter='AtomicSave.KilledSavesLeaveOldOrNewFileAndOneTemporaryAtMost'
"$build/tests/PrefabEditorTests" \
  --gtest_filter='PrefabFileTest.SavesKilledAtRandomLeaveAWholePrefabAndTheProjectOpeningClearsTheirTemporaries'
