#!/usr/bin/env bash
# The main job: builds everything and plays the demo phrase into the test
# instrument with the host tool.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
cd "$ROOT"
OUT=${QV_BUILD_ROOT:-$ROOT/build}
build_config "$OUT" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=ON

PLUGIN="$OUT/tests/plugins/sine_plugin/qv_sine_plugin.so"
QVHOST="$OUT/tools/qvhost"
"$QVHOST" info "$PLUGIN"
"$QVHOST" render "$PLUGIN" -m "$ROOT/examples/demo_phrase.mid" -o "$OUT/demo.wav" -q
