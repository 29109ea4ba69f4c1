#!/usr/bin/env bash
# What opening an instance costs (qv_open_bench): the default instrument,
# opened and closed ten times; a trusted patch file of 2.4 MB that embeds
# a nested reverb (Dragonfly Room Reverb), ten instances kept open as a
# project holds them: the first open reads and hashes the file and writes
# the reverb out, the later ones find the file kept for the process; and a
# plug-in with 64 voices of "Soundfont Player" on a General MIDI bank, four
# instances kept open at once: its first open loads the bank, the later
# ones share it, and the resident memory shows it held once.
#
#   bench/open_instances.sh [BUILD-FOLDER] [BANK.sf2]
#
# Defaults: build/, TimGM6mb.sf2 (else FluidR3_GM.sf2); without a bank
# (or without the reverb) that measurement is left out.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${1:-$ROOT/build}
BANK=${2:-}
BENCH="$OUT/bench/qv_open_bench"
QVPATCH="$OUT/tools/qvpatch/qvpatch"
[ -x "$BENCH" ] && [ -x "$QVPATCH" ] || { echo "build $OUT first (qv_open_bench and qvpatch)" >&2; exit 2; }

"$BENCH" --opens 10 "$OUT/corvalune.so"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
REVERB=/usr/lib/lxvst/DragonflyRoomReverb-vst.so
if [ -f "$REVERB" ]; then
    # The allow list of the run's own configuration folder, not the user's.
    export XDG_CONFIG_HOME="$WORK/config"
    {
        printf '{"document": {"unique_id": "QvRv", "embedded_files": [{"class": "imbedded_file", '
        printf '"name": "DragonflyRoomReverb-vst.so", "data": "'
        od -An -v -tx1 "$REVERB" | tr -d ' \n'
        printf '"}]},\n "patch": {"modules": [{"id": "top", "type": "Container", "title": "Reverb",\n'
        printf '  "modules": [{"id": "tone", "type": "1 KHz Tone"},\n'
        printf '              {"id": "vst", "type": "VST Plugin", "plugin": {"library": "DragonflyRoomReverb-vst.so"}}],\n'
        printf '  "wires": [{"from": ["tone", "Signal Out"], "to": ["vst", "Signal in"]},\n'
        printf '            {"from": ["vst", "Signal Out"], "to": ["io", "Left"]}]}]}}\n'
    } >"$WORK/reverb.json"
    "$QVPATCH" plugin "$WORK/reverb.json" "$WORK" --name reverb >/dev/null
    "$QVPATCH" trust "$WORK/reverb.dat" >/dev/null
    echo "trusted patch: $(($(stat -c %s "$WORK/reverb.dat") / 1024)) KB, nested $(basename "$REVERB")"
    "$BENCH" --opens 10 --keep "$WORK/reverb.so"
fi

if [ -z "$BANK" ]; then
    for b in /usr/share/sounds/sf2/TimGM6mb.sf2 /usr/share/sounds/sf2/FluidR3_GM.sf2; do
        [ -f "$b" ] && BANK=$b && break
    done
fi
[ -n "$BANK" ] && [ -f "$BANK" ] || exit 0
case "$BANK" in *'"'* | *'\'*) echo "the bank's path must not hold quotes or backslashes" >&2; exit 2 ;; esac

cat >"$WORK/sfopen.json" <<EOF
{"document": {"unique_id": "QvSo", "product": "SoundFont open bench"},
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
"$QVPATCH" plugin "$WORK/sfopen.json" "$WORK" --name sfopen >/dev/null
echo "bank: $BANK ($(($(stat -c %s "$BANK") / 1048576)) MB)"
"$BENCH" --opens 4 --keep "$WORK/sfopen.so"
