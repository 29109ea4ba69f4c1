#!/usr/bin/env bash
# Builds the Windows plug-ins with mingw-w64 and checks them: the 64-bit DLL
# (build/win64) with qvhost.exe, the test plug-ins and the test program, and
# the 32-bit DLL alone (build/win32); then their exports and imports, and
# under Wine the 64-bit build's info and render beside the Linux build's,
# a nested plug-in's render, the PNG readers' pictures, the test program's
# suites and, on an X server of its own, its editor suites. A Linux build
# of the same checkout with its tests runs the build's tools and makes what
# the Windows builds are compared with:
# QV_HOST_BUILD (default build-ci/release, where CI's optimised pass
# builds; configured here when missing). Each step prints its times as
# scripts/run-tests.sh does.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# The Linux build's packages too: it runs the tools.
PACKAGES="$PACKAGES g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64
          binutils-mingw-w64-i686 libz-mingw-w64-dev wine64 xvfb"
install_missing
cd "$ROOT"
OUT=${QV_WINDOWS_BUILD_ROOT:-$ROOT/build}
HOST=${QV_HOST_BUILD:-$ROOT/build-ci/release}
WINE=${QV_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
WINESERVER=${QV_WINESERVER:-$(dirname "$WINE")/wineserver}
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
# The system DLLs the plug-ins may import: the kernel, the C runtime, COM
# for the imaging component that decodes PNG, the windows and GDI of the
# editor, the shell that opens documents and the multimedia library that
# plays sound files.
ALLOWED_IMPORTS="KERNEL32.dll msvcrt.dll ole32.dll USER32.dll GDI32.dll SHELL32.dll WINMM.dll"
# Tests of the suites that cannot pass on Windows: a FIFO; a file replaced
# while another holds it open (Windows refuses that) and a link planted
# (Wine makes none); Linux's nm (check_dll does it here); qvhost's editor
# command, which stays on Linux.
LEFT_OUT_TESTS="ShellEmbeddedFiles.OpenFileTakesOnlyRegularFilesFromDisk"
LEFT_OUT_TESTS+=":ShellEmbeddedFiles.ACopyHoldingOtherBytesIsReplacedByARenameAndAnEqualOneIsLeftAlone"
LEFT_OUT_TESTS+=":ShellLibrary.ExportsOnlyTheEntryPoints"
LEFT_OUT_TESTS+=":CorvaluneOldDocuments.AVersion9PatchWithAnOldPanelBoxLoadsRunsAndOpensItsEditor"
# The suites of the editor on the system's windows and of the system's
# shell and sound player, which want a display: they run apart, on an X
# server (run_display_suites).
DISPLAY_SUITES="Win32Display.*:EditorWin32*:VstEditorWin32*:SystemServicesWin32.*"

timed() {
    local label=$1 TIMEFORMAT
    shift
    TIMEFORMAT="-- $label: %0R s (processor: %0U s user, %0S s system)"
    time "$@"
}

# The Linux tools the cross builds run, and the Linux plug-ins, host and
# picture digests the Windows ones are compared with.
host_build() {
    if [ ! -f "$HOST/build.ninja" ]; then
        configure "$HOST" -DCMAKE_BUILD_TYPE=Release -DQV_UNITY_BUILD=ON -DQV_BUILD_BENCH=OFF
    fi
    cmake --build "$HOST" -j "$JOBS" --target qvpatch qv_write_wavetables qv_write_curve_tables qvpatch_levels \
        qvhost corvalune qv_corvalune_nested_effect png_digests qvpatch_editor
}

# cross_build DIR TOOLCHAIN TARGETS... [-- CMAKE-OPTIONS...]
cross_build() {
    local dir=$1 toolchain=$2 targets=() options=()
    shift 2
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
    [ $# -gt 0 ] && shift && options=("$@")
    configure "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$toolchain" -DCMAKE_BUILD_TYPE=Release -DQV_UNITY_BUILD=ON \
        -DQV_HOST_TOOLS="$HOST/qv_host_tools.cmake" "${options[@]}"
    cmake --build "$dir" -j "$JOBS" --target "${targets[@]}"
}

# check_dll FILE OBJDUMP FORMAT EXPORTS...: the file format, exactly these
# exports, and imports from the allowed DLLs only.
check_dll() {
    local file=$1 objdump=$2 format=$3 dump exports imports bad=""
    shift 3
    dump=$("$objdump" -p "$file")
    grep -q "file format $format" <<<"$dump" || { echo "$file: not $format"; return 1; }
    exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ { t = 1; next } t && /^[[:space:]]*\[/ { print $NF; next } t { t = 0 }' \
        <<<"$dump" | sort | tr '\n' ' ')
    if [ "$exports" != "$(printf '%s\n' "$@" | sort | tr '\n' ' ')" ]; then
        echo "$file exports $exports(wanted: $*)"
        return 1
    fi
    imports=$(sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p' <<<"$dump" | sort -u | tr '\n' ' ')
    for i in $imports; do
        grep -qiw -- "$i" <<<"$ALLOWED_IMPORTS" || bad="$bad $i"
    done
    [ -z "$bad" ] || { echo "$file imports$bad beyond $ALLOWED_IMPORTS"; return 1; }
    echo "-- $file: $format, exports $exports, imports $imports"
}

check_dlls() {
    check_dll "$OUT/win64/corvalune.dll" x86_64-w64-mingw32-objdump pei-x86-64 VSTPluginMain main &&
        check_dll "$OUT/win32/corvalune.dll" i686-w64-mingw32-objdump pei-i386 main
}

# Wine in a prefix of the build's own, with no installers and no display;
# the Linux folders are its drive Z:.
export WINEPREFIX="$OUT/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_run() { "$WINE" "$@"; }
win() { echo "Z:$1"; }

wine_start() {
    rm -rf "$WINEPREFIX"
    "$WINE" wineboot -i >/dev/null 2>&1
}

# info of the Windows DLL as the Linux build prints it, but the library's path.
compare_info() {
    local linux windows
    linux=$("$HOST/tools/qvhost" info "$HOST/corvalune.so" | sed -e '/^library:/d')
    windows=$(wine_run "$OUT/win64/tools/qvhost.exe" info "$(win "$OUT/win64/corvalune.dll")" | tr -d '\r' |
        sed -e '/^library:/d')
    if [ "$linux" != "$windows" ]; then
        diff <(echo "$linux") <(echo "$windows")
        return 1
    fi
    echo "-- qvhost.exe info prints what the Linux build prints"
}

# compare LINUX.wav WINDOWS.wav: within 1e-5 (-100 dBFS) of each other.
compare() {
    wine_run "$OUT/win64/tools/qvhost.exe" compare "$(win "$1")" "$(win "$2")" --tolerance 1e-5 | tr -d '\r'
}

compare_render() {
    local phrase="$ROOT/examples/demo_phrase.mid"
    "$HOST/tools/qvhost" render "$HOST/corvalune.so" -m "$phrase" -o "$OUT/demo-linux.wav" -q
    wine_run "$OUT/win64/tools/qvhost.exe" render "$(win "$OUT/win64/corvalune.dll")" -m "$(win "$phrase")" \
        -o "$(win "$OUT/demo-windows.wav")" -q | tr -d '\r'
    compare "$OUT/demo-linux.wav" "$OUT/demo-windows.wav"
}

# The test plug-in whose built-in patch nests the test effect, each system's
# own: it writes the effect into its module folder and plays a tone through
# it, the same on both.
nested_render() {
    local folder="$OUT/nested" said
    rm -rf "$folder" && mkdir -p "$folder/linux" "$folder/windows"
    cp "$HOST/tests/plugins/corvalune/qv_corvalune_nested_effect.so" "$folder/linux/Nested.so"
    cp "$OUT/win64/tests/qv_corvalune_nested_effect.dll" "$folder/windows/Nested.dll"
    XDG_CONFIG_HOME="$folder/linux/config" "$HOST/tools/qvhost" render "$folder/linux/Nested.so" \
        -o "$folder/linux.wav" -s 0.5 -q
    said=$(wine_run "$OUT/win64/tools/qvhost.exe" render "$(win "$folder/windows/Nested.dll")" \
        -o "$(win "$folder/windows.wav")" -s 0.5 -q | tr -d '\r')
    echo "$said"
    [ -f "$folder/windows/Nested/qv_test_effect.dll" ] || { echo "the nested effect was not written"; return 1; }
    # The tone through the effect: well above silence.
    sed -nE 's/.*RMS (-?[0-9.]+) dBFS.*/\1/p' <<<"$said" | awk '{ exit !($1 > -40) }' ||
        { echo "the nested effect plays no tone"; return 1; }
    compare "$folder/linux.wav" "$folder/windows.wav"
}

# The PNG readers' pixels of every picture of the tree, the same on both;
# but the layer's reader (pictures of the product's own, all 8-bit) on
# 16-bit pictures: libpng's takes their samples as linear light and
# converts them to sRGB, the Windows one keeps the high byte as the skins'
# readers on both systems do (README, "Windows builds").
KNOWN_PICTURE_DIFFERENCES="tests/fuzz/corpus/png/grey_alpha_16.png"
compare_pictures() {
    local linux windows known=() p
    for p in $KNOWN_PICTURE_DIFFERENCES; do known+=(-e "\|^$p: | s/, layer .*\$//"); done
    linux=$("$HOST/tests/plugins/png_digests/png_digests" "$ROOT" | sed "${known[@]}")
    windows=$(wine_run "$OUT/win64/tests/plugins/png_digests/png_digests.exe" "$(win "$ROOT")" | tr -d '\r' |
        sed "${known[@]}")
    if [ "$linux" != "$windows" ]; then
        diff <(echo "$linux") <(echo "$windows")
        return 1
    fi
    echo "-- the PNG readers give the same pixels as libpng's for $(wc -l <<<"$linux") pictures"
}

# The test program runs its tests in one process, where ctest gives each
# Linux test one of its own: a test that fails after others runs again
# alone and passes so.
run_suites() {
    local log="$OUT/win64/tests/qv_tests.log" failed t status=0
    if wine_run "$OUT/win64/tests/qv_tests.exe" --gtest_brief=1 --gtest_filter="-$LEFT_OUT_TESTS:$DISPLAY_SUITES" \
        >"$log" 2>&1; then
        tr -d '\r' <"$log" | grep -E '^\[ *(PASSED|SKIPPED) *\]'
        return 0
    fi
    failed=$(tr -d '\r' <"$log" | sed -nE 's/^\[  FAILED  \] ([A-Za-z0-9_/.]+) \(.*$/\1/p')
    if [ -z "$failed" ]; then
        tr -d '\r' <"$log" | tail -20
        return 1
    fi
    for t in $failed; do
        if wine_run "$OUT/win64/tests/qv_tests.exe" --gtest_brief=1 --gtest_filter="$t" >"$log.alone" 2>&1; then
            echo "-- $t passes alone"
        else
            tr -d '\r' <"$log.alone"
            status=1
        fi
    done
    tr -d '\r' <"$log" | grep -E '^\[ *(PASSED|SKIPPED|FAILED) *\] [0-9]+ tests?'
    return $status
}

# The editor suites in one run of the test program, on an X server of their
# own that Wine's windows show on (a free display number; gone after). The
# system's default sound device (ALSA's, which Wine plays to) writes what
# it is given into a file of the run's, for the test of the sound player
# to read back.
run_display_suites() {
    local log="$OUT/win64/tests/qv_display_tests.log" number=86 server status=0 sound="$OUT/win64/tests/sound"
    rm -rf "$sound" && mkdir -p "$sound"
    printf 'pcm.!default {\n    type file\n    slave.pcm "null"\n    file "%s"\n    format "raw"\n}\n' \
        "$sound/played.raw" >"$sound/.asoundrc"
    while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.05; done
    # Wine's desktop of the runs before, made without a display, goes first.
    "$WINESERVER" -w
    HOME="$sound" QV_SOUND_CAPTURE="$(win "$sound/played.raw")" DISPLAY=":$number" \
        wine_run "$OUT/win64/tests/qv_tests.exe" --gtest_brief=1 --gtest_filter="$DISPLAY_SUITES" >"$log" 2>&1 ||
        status=$?
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null || true
    if [ $status -ne 0 ]; then
        tr -d '\r' <"$log" | tail -30
        return 1
    fi
    tr -d '\r' <"$log" | grep -E '^\[ *(PASSED|SKIPPED) *\]'
}

echo "== Windows builds"
timed host-tools host_build
timed win64-build cross_build "$OUT/win64" mingw-x86_64.cmake corvalune qvhost qv_tests
timed win32-build cross_build "$OUT/win32" mingw-i686.cmake corvalune -- -DQV_BUILD_TESTS=OFF
timed dll-checks check_dlls
echo "== Windows runs under Wine"
timed wineboot wine_start
timed info compare_info
timed render compare_render
timed nested nested_render
timed pictures compare_pictures
timed suites run_suites
timed display-suites run_display_suites
echo "== the Windows builds pass"
