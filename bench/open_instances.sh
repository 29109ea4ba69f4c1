#!/usr/bin/env bash
# What opening an instance costs (qv_open_bench): the default instrument,
# opened and closed ten times, and a plug-in with 64 voices of "Soundfont
# Player" on a General MIDI bank, four instances kept open at once: its
# first open loads the bank, the later ones share it, and the resident
# memory shows it held once.
#
#   bench/open_instances.sh [BUILD-FOLDER] [BANK.sf2]
#
# Defaults: build/, TimGM6mb.sf2 (else FluidR3_GM.sf2); without a bank only
# the default instrument is measured.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${1:-$ROOT/build}
BANK=${2:-}
BENCH="$OUT/bench/qv_open_bench"
QVPATCH="$OUT/tools/qvpatch/qvpatch"
[ -x "$BENCH" ] && [ -x "$QVPATCH" ] || { echo "build $OUT first (qv_open_bench and qvpatch)" >&2; exit 2; }

"$BENCH" --opens 10 "$OUT/corvalune.so"

if [ -z "$BANK" ]; then
    for b in /usr/share/sounds/sf2/TimGM6mb.sf2 /usr/share/sounds/sf2/FluidR3_GM.sf2; do
        [ -f "$b" ] && BANK=$b && break
    done
fi
[ -n "$BANK" ] && [ -f "$BANK" ] || exit 0
case "$BANK" in *'"'* | *'\'*) echo "the bank's path must not hold quotes or backslashes" >&2; exit 2 ;; esac

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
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
