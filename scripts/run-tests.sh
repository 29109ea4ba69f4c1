#!/usr/bin/env bash
# Builds and runs the whole test suite: optimised, then with Address- and
# UndefinedBehaviorSanitizer, then the threading tests under ThreadSanitizer,
# then short fuzz passes. Fails on any failure or sanitizer report.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
cd "$ROOT"
OUT=${QV_BUILD_ROOT:-$ROOT/build-ci}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# The sanitizer and fuzz passes link with lld when it is there: their
# programs and plug-ins are hundreds of megabytes each, which the default
# linker takes several times longer over. The optimised pass links as a
# user's build does.
FAST_LINK=()
if command -v ld.lld >/dev/null; then
    FAST_LINK=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
               -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
fi

# Runs a step and says how long it took, and the processor time it used.
timed() {
    local label=$1 TIMEFORMAT
    shift
    TIMEFORMAT="-- $label: %0R s (processor: %0U s user, %0S s system)"
    time "$@"
}

echo "== optimised build"
timed build build_config "$OUT/release" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON
timed tests ctest --test-dir "$OUT/release" -j "$JOBS" --output-on-failure

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
timed build build_config "$OUT/asan" -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF "${FAST_LINK[@]}"
timed tests ctest --test-dir "$OUT/asan" -j "$JOBS" --output-on-failure

echo "== ThreadSanitizer (threading tests)"
# The test program and what it runs and loads (its build dependencies).
configure "$OUT/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON -DQV_BUILD_BENCH=OFF "${FAST_LINK[@]}"
timed build cmake --build "$OUT/tsan" -j "$JOBS" --target qv_tests
timed tests ctest --test-dir "$OUT/tsan" -j "$JOBS" --output-on-failure -R 'Threads'

echo "== fuzz smoke"
configure "$OUT/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF "${FAST_LINK[@]}"
timed build cmake --build "$OUT/fuzz" -j "$JOBS" --target qv_fuzz_targets
# The targets run side by side, one per job; each keeps its own log.
fuzz_one() {
    local f=$1 name corpus
    name=$(basename "$f")
    corpus="$ROOT/tests/fuzz/corpus/${name#fuzz_}"
    mkdir -p "$OUT/fuzz/work/$name"
    if "$f" -max_total_time=15 -rss_limit_mb=2048 -max_len=65536 "$OUT/fuzz/work/$name" \
        $( [ -d "$corpus" ] && echo "$corpus" ) >"$OUT/fuzz/work/$name.log" 2>&1; then
        echo "-- $name: $(tail -1 "$OUT/fuzz/work/$name.log")"
    else
        echo "-- $name FAILED"; tail -40 "$OUT/fuzz/work/$name.log"; return 1
    fi
}
export -f fuzz_one
export ROOT OUT
fuzz_all() {
    ls "$OUT"/fuzz/tests/fuzz/fuzz_* | while read -r f; do [ -x "$f" ] && echo "$f"; done |
        xargs -r -P "$JOBS" -I{} bash -c 'fuzz_one "$1"' _ {}
}
timed runs fuzz_all
echo "== all tests passed"
