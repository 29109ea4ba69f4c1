#!/usr/bin/env bash
# The main job: builds everything and renders the test plug-in with the host tool.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
cd "$ROOT"
OUT=${QV_BUILD_ROOT:-$ROOT/build}
build_config "$OUT" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=ON
echo "(nothing to render yet)"
