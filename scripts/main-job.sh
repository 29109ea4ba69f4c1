#!/usr/bin/env bash
# The main job: builds everything, shows what a host sees of the plug-in
# (the default instrument embedded in corvalune.so), plays the demo phrase
# through it into demo.wav and prints the render benchmark.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
cd "$ROOT"
OUT=${QV_BUILD_ROOT:-$ROOT/build}
build_config "$OUT" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=ON

PLUGIN="$OUT/corvalune.so"
QVHOST="$OUT/tools/qvhost"
"$QVHOST" info "$PLUGIN"
"$QVHOST" render "$PLUGIN" -m "$ROOT/examples/demo_phrase.mid" -o "$OUT/demo.wav" -q
echo "== render benchmark (16-voice default instrument)"
"$QVHOST" render "$PLUGIN" --bench -m "$ROOT/examples/demo_phrase.mid"
echo "== render benchmark (64-voice variant)"
"$QVHOST" render "$OUT/corvalune_64.so" --bench --voices 64
echo "== opening instances"
bash "$ROOT/bench/open_instances.sh" "$OUT"
if command -v fluidsynth >/dev/null && { [ -f /usr/share/sounds/sf2/TimGM6mb.sf2 ] || [ -f /usr/share/sounds/sf2/FluidR3_GM.sf2 ]; }; then
    echo "== SoundFont player against FluidSynth"
    bash "$ROOT/bench/soundfont_vs_fluidsynth.sh" "$OUT"
fi
