#!/usr/bin/env bash
# qvhost render against the least a host does (qv_minimal_host), side by
# side: the same plug-in, the same score (VOICES notes held for SECONDS,
# the score of render --bench), the same 32-bit float WAV, which must come
# out byte for byte the same. Each runs three times and the least processor
# time of the whole process (user and system) counts; it prints both, their
# ratio, and the plug-in's own time per voice-sample that each reports.
#
#   bench/render_vs_minimal_host.sh [BUILD-FOLDER] [SECONDS] [BLOCK] [VOICES] [PLUGIN.so]
#
# Defaults: build/, 60 s, block 512, 16 voices, the default instrument.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${1:-$ROOT/build}
SECONDS_=${2:-60}
BLOCK=${3:-512}
VOICES=${4:-16}
PLUGIN=${5:-$OUT/corvalune.so}
QVHOST="$OUT/tools/qvhost"
MINIMAL="$OUT/bench/qv_minimal_host"
[ -x "$QVHOST" ] && [ -x "$MINIMAL" ] || { echo "build $OUT first (qvhost and qv_minimal_host)" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
notes=()
held=$(awk -v s="$SECONDS_" 'BEGIN { print s + 1 }')
for ((i = 0; i < VOICES; i++)); do notes+=(-n "$((28 + i)):0:$held:100"); done

# cpu COMMAND...: user + system seconds of the command's process.
cpu() {
    local TIMEFORMAT='%3U %3S' t
    t=$({ time "$@" >"$WORK/last.txt" 2>&1; } 2>&1)
    awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f", a[1] + a[2] }'
}
best() {
    local b="" t
    for _ in 1 2 3; do
        t=$(cpu "$@")
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}
tool=$(best "$QVHOST" render "$PLUGIN" -o "$WORK/tool.wav" -s "$SECONDS_" -b "$BLOCK" -q "${notes[@]}")
minimal=$(best "$MINIMAL" "$PLUGIN" "$WORK/minimal.wav" "$SECONDS_" "$BLOCK" "$VOICES")
own=$(cat "$WORK/last.txt")
cmp -s "$WORK/tool.wav" "$WORK/minimal.wav" && same="the same bytes" || same="DIFFERENT bytes"
printf "%s s, block %s, %s voices: qvhost render %s s, minimal host %s s of processor time: %s x; WAV files: %s\n" \
    "$SECONDS_" "$BLOCK" "$VOICES" "$tool" "$minimal" "$(awk -v a="$tool" -v b="$minimal" 'BEGIN { printf "%.2f", a / b }')" "$same"
echo "minimal host: $own"
"$QVHOST" render "$PLUGIN" --bench -b "$BLOCK" --voices "$VOICES" | tail -n 1
[ "$same" = "the same bytes" ]
