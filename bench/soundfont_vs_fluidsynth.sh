#!/usr/bin/env bash
# Render speed of a General MIDI bank played from a MIDI file: a plug-in
# with 64 voices of "Soundfont Player" (rendered by qvhost) against
# FluidSynth with 64 voices of polyphony, on the same bank and file.
#
#   bench/soundfont_vs_fluidsynth.sh [BUILD-FOLDER] [BANK.sf2] [FILE.mid]
#
# Defaults: build/, TimGM6mb.sf2 (else FluidR3_GM.sf2), chuck-data's
# bwv772.mid (else examples/demo_phrase.mid). Each render runs three times
# and the fastest counts; the time to load (a file of one note rendered the
# same way) is taken off. The figure is one of speed only: FluidSynth does
# more per voice (filters, velocity, pan, effects are off here: -R 0 -C 0).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${1:-$ROOT/build}
BANK=${2:-}
MIDI=${3:-}
QVHOST="$OUT/tools/qvhost"
QVPATCH="$OUT/tools/qvpatch/qvpatch"

if [ -z "$BANK" ]; then
    for b in /usr/share/sounds/sf2/TimGM6mb.sf2 /usr/share/sounds/sf2/FluidR3_GM.sf2; do
        [ -f "$b" ] && BANK=$b && break
    done
fi
if [ -z "$MIDI" ]; then
    MIDI=/usr/share/doc/chuck-data/examples/midi/bwv772.mid
    [ -f "$MIDI" ] || MIDI=$ROOT/examples/demo_phrase.mid
fi
command -v fluidsynth >/dev/null || { echo "fluidsynth is not installed: nothing to compare with" >&2; exit 2; }
[ -n "$BANK" ] && [ -f "$BANK" ] || { echo "no SoundFont bank found (give one)" >&2; exit 2; }
[ -x "$QVHOST" ] && [ -x "$QVPATCH" ] || { echo "build $OUT first (qvhost and qvpatch)" >&2; exit 2; }
case "$BANK" in *'"'* | *'\'*) echo "the bank's path must not hold quotes or backslashes" >&2; exit 2 ;; esac

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The plug-in: 64 voices of the player on the bank, stereo out.
cat >"$WORK/sfbench.json" <<EOF
{"document": {"unique_id": "QvSb", "product": "SoundFont bench"},
 "patch": {"modules": [{"id": "top", "type": "Container", "title": "SoundFont",
  "modules": [{"id": "voices", "type": "Container", "title": "Voices", "values": {"Polyphony": "64"},
               "modules": [{"id": "sf", "type": "Soundfont Player", "value": "$BANK"}],
               "wires": [{"from": ["io", "MIDI In"], "to": ["sf", "MIDI In"]},
                         {"from": ["sf", "Left Out"], "to": ["io", "Left"]},
                         {"from": ["sf", "Right Out"], "to": ["io", "Right"]}]}],
  "wires": [{"from": ["io", "MIDI In"], "to": ["voices", "MIDI In"]},
            {"from": ["voices", "Left"], "to": ["io", "Left"]},
            {"from": ["voices", "Right"], "to": ["io", "Right"]}]}]}}
EOF
"$QVPATCH" plugin "$WORK/sfbench.json" "$WORK" --name sfbench >/dev/null
PLUGIN="$WORK/sfbench.so"

# One note, a quarter at 120 bpm: what loading costs.
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\14\0\220\74\144\140\200\74\0\0\377\57\0' >"$WORK/one.mid"

now() { date +%s.%N; }
# best_of_three COMMAND...: the fastest wall time in seconds.
best_of_three() {
    local best="" t0 t1 t
    for _ in 1 2 3; do
        t0=$(now)
        "$@" >/dev/null 2>&1
        t1=$(now)
        t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}
ours() { "$QVHOST" render "$PLUGIN" -m "$1" -o "$2" -q; }
theirs() { fluidsynth -ni -R 0 -C 0 -r 44100 -o synth.polyphony=64 -F "$2" "$BANK" "$1"; }
# seconds of audio in a WAV file of frames of `bytes` bytes (44.1 kHz).
audio_seconds() { awk -v s="$(stat -c %s "$1")" -v b="$2" 'BEGIN { printf "%.3f", (s - 44) / (44100 * b) }'; }

ours_load=$(best_of_three ours "$WORK/one.mid" "$WORK/one_ours.wav")
ours_all=$(best_of_three ours "$MIDI" "$WORK/ours.wav")
theirs_load=$(best_of_three theirs "$WORK/one.mid" "$WORK/one_theirs.wav")
theirs_all=$(best_of_three theirs "$MIDI" "$WORK/theirs.wav")
ours_audio=$(audio_seconds "$WORK/ours.wav" 8)     # stereo 32-bit float
theirs_audio=$(audio_seconds "$WORK/theirs.wav" 4) # stereo 16-bit

awk -v ol="$ours_load" -v oa="$ours_all" -v tl="$theirs_load" -v ta="$theirs_all" \
    -v os="$ours_audio" -v ts="$theirs_audio" -v bank="$BANK" -v midi="$MIDI" 'BEGIN {
    or_ = oa - ol; tr = ta - tl
    if (or_ < 0.001) or_ = 0.001
    if (tr < 0.001) tr = 0.001
    ours = os / or_; theirs = ts / tr
    printf "bank %s, MIDI file %s, 64 voices, 44.1 kHz, best of 3\n", bank, midi
    printf "%-12s %10s %10s %10s %14s\n", "", "load s", "render s", "audio s", "x real time"
    printf "%-12s %10.3f %10.3f %10.2f %14.1f\n", "Corvalune", ol, or_, os, ours
    printf "%-12s %10.3f %10.3f %10.2f %14.1f\n", "FluidSynth", tl, tr, ts, theirs
    printf "ratio (Corvalune / FluidSynth speed): %.2f\n", ours / theirs
}'
