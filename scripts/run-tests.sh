#!/usr/bin/env bash
# Builds and runs the whole test suite: optimised, then with Address- and
# UndefinedBehaviorSanitizer, then the threading tests under ThreadSanitizer,
# then short fuzz passes, then the Windows builds under Wine. Fails on any
# failure or sanitizer report, naming the step that failed (check, in
# common.sh).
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
# Every pass compiles the libraries in unity builds (cmake/QvHelpers.cmake).
UNITY=(-DQV_UNITY_BUILD=ON)

# configure_and_build DIR TARGET [cmake options...]: configures DIR and
# builds TARGET there (all: everything).
configure_and_build() {
    local dir=$1 target=$2
    shift 2
    configure "$dir" "$@"
    cmake --build "$dir" -j "$JOBS" --target "$target"
}

# run_tests DIR [ctest options...]: runs the tests of DIR, then lists the ten
# slowest with their times (also when some failed).
run_tests() {
    local dir=$1 status=0
    shift
    ctest --test-dir "$dir" -j "$JOBS" --output-on-failure "$@" | tee "$dir/ctest.log" || status=$?
    echo "-- the ten slowest tests:"
    sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$dir/ctest.log" |
        sort -rn | awk 'NR <= 10 { printf "--   %8.2f s  %s\n", $1, $2 }'
    return "$status"
}

echo "== optimised build"
check build configure_and_build "$OUT/release" all -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON "${UNITY[@]}"
check tests run_tests "$OUT/release"
# Every benchmark once, for its exit code only: a benchmark that crashes,
# on its way out too, fails the run. The figures mean nothing here.
bench_smoke() {
    "$OUT/release/bench/qv_bench" --benchmark_min_time=0 --benchmark_repetitions=1 >"$OUT/release/bench-smoke.log" 2>&1 ||
        { echo "-- qv_bench FAILED"; tail -40 "$OUT/release/bench-smoke.log"; return 1; }
    echo "-- $(grep -c '^BM_' "$OUT/release/bench-smoke.log") benchmarks ran once each"
}
check bench bench_smoke

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
check build configure_and_build "$OUT/asan" all -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF \
    "${UNITY[@]}" "${FAST_LINK[@]}"
check tests run_tests "$OUT/asan"

echo "== ThreadSanitizer (threading tests)"
# The test program holds the threading tests only here (QV_THREAD_TESTS_ONLY);
# it and what it runs and loads are its build dependencies.
check build configure_and_build "$OUT/tsan" qv_tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON \
    -DQV_BUILD_BENCH=OFF "${UNITY[@]}" "${FAST_LINK[@]}"
check tests run_tests "$OUT/tsan" -R 'Threads'

echo "== fuzz smoke"
check build configure_and_build "$OUT/fuzz" qv_fuzz_targets -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF \
    "${UNITY[@]}" "${FAST_LINK[@]}"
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
check runs fuzz_all
# The Windows builds, checked under Wine against the optimised pass's
# Linux build (scripts/windows-build.sh prints its own steps).
QV_HOST_BUILD="$OUT/release" QV_WINDOWS_BUILD_ROOT="$OUT" bash "$ROOT/scripts/windows-build.sh"
echo "== all tests passed"
# The whole run: its wall-clock time, and the processor time of everything
# it started (`times`, run in this shell: its second line is the children's).
times >"$OUT/times.txt"
read -r cpu_user cpu_system < <(sed -n 2p "$OUT/times.txt")
seconds() { awk -v t="$1" 'BEGIN { split(t, p, "m"); printf "%.0f", p[1] * 60 + p[2] }'; }
echo "-- total: $SECONDS s (processor: $(seconds "$cpu_user") s user, $(seconds "$cpu_system") s system)"
