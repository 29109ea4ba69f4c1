#!/usr/bin/env bash
# The main job: builds everything and renders the test plug-in with the host tool.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
cd "$ROOT"
OUT=${QV_BUILD_ROOT:-$ROOT/build}
build_config "$OUT" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=ON

PLUGIN="$OUT/tests/plugins/sine_plugin/qv_sine_plugin.so"
QVHOST="$OUT/tools/qvhost"
"$QVHOST" info "$PLUGIN"
# A short tune: four notes, the last one at A 440 Hz and full velocity.
"$QVHOST" render "$PLUGIN" -o "$OUT/demo.wav" -s 6 \
    -n 57:0:1:110 -n 61:1:1 -n 64:2:1 -n 69:3:2:127
