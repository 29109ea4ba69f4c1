#!/usr/bin/env bash
# Builds the Windows plug-ins with mingw-w64 and checks them: the 64-bit
# build (build/win64) and the 32-bit one (build/win32), each with its DLLs,
# qvhost.exe, qvpatch.exe, the test plug-ins and the test program; then
# their exports and imports, and under Wine (wine64, and wine32 for the
# 32-bit programs) each build's info and renders beside the Linux build's,
# a nested plug-in's render, the PNG readers' pictures, the test program's
# suites and, on an X server of their own, its editor suites; the patch
# tool's trust command; and the 32-bit instrument in a real host, LMMS's
# VST instrument host, which renders a phrase of tests/lmms/. The 32-bit
# runs need a machine that runs 32-bit x86 programs: a small one, started
# first, says whether this one does; where it does not, they are skipped
# with a line that says so, and the 32-bit builds are only built and their
# DLL checked. A Linux build of the same checkout with its tests runs the
# build's tools and makes what the Windows builds are compared with:
# QV_HOST_BUILD (default build-ci/release, where CI's optimised pass
# builds; configured here when missing). Each step prints its times as
# scripts/run-tests.sh does, and a step that fails stops the script with a
# line naming it, the command and its exit status.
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

# runs_32bit_programs PROGRAM: whether this machine runs 32-bit x86
# programs, found by starting one that exits with 32. Some kernels built
# with IA32 emulation still refuse them ("Exec format error"). When it does
# not run, RUN_32BIT_NOT says what starting it gave.
runs_32bit_programs() {
    local said status=0
    said=$("$1" 2>&1) || status=$?
    [ "$status" -eq 32 ] && return 0
    RUN_32BIT_NOT=$(sed -n '$s/.*: //p' <<<"$said")
    [ -n "$RUN_32BIT_NOT" ] || RUN_32BIT_NOT="a 32-bit program exited with status $status"
    return 1
}

# make_32bit_probe FILE: three instructions that exit with 32, assembled and
# linked by binutils, which the compilers bring, so that nothing 32-bit is
# installed to ask.
make_32bit_probe() {
    mkdir -p "$(dirname "$1")"
    printf '.globl _start\n_start:\n\tmovl $1, %%eax\n\tmovl $32, %%ebx\n\tint $0x80\n' >"$1.s"
    as --32 -o "$1.o" "$1.s"
    ld -m elf_i386 -o "$1" "$1.o"
}

# The 32-bit runs, where this machine runs 32-bit programs: wine32 for the
# programs and LMMS's VST host, a 32-bit program, for the real host. An
# install that would remove a package of the machine's (lmms:i386 takes the
# place of an amd64 lmms) is not made; that check is skipped instead.
RUN_32BIT=""
RUN_32BIT_NOT=""
LMMS_NOT=""
LMMS_PACKAGES="lmms:i386 lmms-vst-server:i386"
# QV_PROBE_32BIT names another program to start instead, which must exit
# with 32 too.
PROBE_32BIT=${QV_PROBE_32BIT:-$OUT/probe-32bit/probe}
if [ -z "${QV_PROBE_32BIT:-}" ]; then
    make_32bit_probe "$PROBE_32BIT"
fi
if runs_32bit_programs "$PROBE_32BIT"; then
    RUN_32BIT=yes
    add_architecture i386
    install_missing wine32:i386
    removed=$(would_remove $LMMS_PACKAGES | paste -sd ' ')
    if [ -n "$removed" ]; then
        LMMS_NOT="installing $LMMS_PACKAGES would remove $removed, which this machine has"
    else
        install_missing $LMMS_PACKAGES
    fi
fi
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
# file dialogs, shell and sound player, which want a display: they run
# apart, on an X server (run_display_suites).
DISPLAY_SUITES="Win32Display.*:EditorWin32*:VstEditorWin32*:FileDialogWin32.*:SystemServicesWin32.*"
BUILDS="win64 win32"

# The Linux tools the cross builds run, and the Linux plug-ins, host and
# picture digests the Windows ones are compared with.
host_build() {
    if [ ! -f "$HOST/build.ninja" ]; then
        configure "$HOST" -DCMAKE_BUILD_TYPE=Release -DQV_UNITY_BUILD=ON -DQV_BUILD_BENCH=OFF
    fi
    cmake --build "$HOST" -j "$JOBS" --target qvpatch qv_write_wavetables qv_write_curve_tables qvpatch_levels \
        qvhost corvalune corvalune_64 corvalune_filter_effect qv_corvalune_nested_effect png_digests qvpatch_editor \
        render_onsets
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

# The 32-bit build's layout of the VST records is checked as it compiles
# (framework/vst2/vst2_abi.h), so it stands where the 32-bit runs are skipped.
check_dlls() {
    check_dll "$OUT/win64/corvalune.dll" x86_64-w64-mingw32-objdump pei-x86-64 VSTPluginMain main
    check_dll "$OUT/win32/corvalune.dll" i686-w64-mingw32-objdump pei-i386 main
}

# Wine in a prefix of the build's own, with no installers and no display;
# the Linux folders are its drive Z:. wine64 starts 32-bit programs with
# wine32's loader, in the same prefix.
export WINEPREFIX="$OUT/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_run() { "$WINE" "$@"; }
win() { echo "Z:$1"; }

# A run before may have left its wine server writing into the prefix.
wine_start() {
    [ ! -d "$WINEPREFIX" ] || "$WINESERVER" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    "$WINE" wineboot -i >/dev/null 2>&1
}

# An X server of the script's own (a free display number), for Wine's
# windows: the editor suites and the real host show theirs there.
DISPLAY_SERVER=""
start_display() {
    local number=86
    while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    DISPLAY_SERVER=$!
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.05; done
    [ -e "/tmp/.X11-unix/X$number" ] || fail x-server "Xvfb :$number -screen 0 1280x1024x24 did not start"
    X_DISPLAY=":$number"
    # Wine's desktop of the runs before, made without a display, goes first.
    "$WINESERVER" -w
}
stop_display() {
    [ -n "$DISPLAY_SERVER" ] || return 0
    # Wine's processes of the display go with it.
    "$WINESERVER" -k 2>/dev/null || true
    kill "$DISPLAY_SERVER" 2>/dev/null
    wait "$DISPLAY_SERVER" 2>/dev/null || true
    DISPLAY_SERVER=""
}
trap stop_display EXIT

# compare_info BUILD: info of the Windows DLL as the Linux build prints it,
# but the library's path.
compare_info() {
    local linux windows
    linux=$("$HOST/tools/qvhost" info "$HOST/corvalune.so" | sed -e '/^library:/d')
    windows=$(wine_run "$OUT/$1/tools/qvhost.exe" info "$(win "$OUT/$1/corvalune.dll")" | tr -d '\r' |
        sed -e '/^library:/d')
    if [ "$linux" != "$windows" ]; then
        echo "$1/tools/qvhost.exe info differs from the Linux build's (< Linux, > $1):"
        diff <(echo "$linux") <(echo "$windows")
        return 1
    fi
    echo "-- $1/tools/qvhost.exe info prints what the Linux build prints"
}

# compare BUILD TOLERANCE LINUX.wav WINDOWS.wav
compare() {
    wine_run "$OUT/$1/tools/qvhost.exe" compare "$(win "$3")" "$(win "$4")" --tolerance "$2" | tr -d '\r'
}

# render_both BUILD PLUGIN NAME TOLERANCE [RENDER-OPTIONS...]: the Linux
# plug-in and the build's DLL of that name render alike; options naming
# files take them as @FILE@.
render_both() {
    local build=$1 plugin=$2 name=$3 tolerance=$4 linux=() windows=() a
    shift 4
    for a in "$@"; do
        if [[ $a == @*@ ]]; then
            a=${a#@}
            linux+=("${a%@}")
            windows+=("$(win "${a%@}")")
        else
            linux+=("$a")
            windows+=("$a")
        fi
    done
    echo "-- $name: $plugin.dll of $build beside $plugin.so"
    "$HOST/tools/qvhost" render "$HOST/$plugin.so" -o "$OUT/$name-linux.wav" -q "${linux[@]}"
    wine_run "$OUT/$build/tools/qvhost.exe" render "$(win "$OUT/$build/$plugin.dll")" \
        -o "$(win "$OUT/$name-$build.wav")" -q "${windows[@]}" | tr -d '\r'
    compare "$build" "$tolerance" "$OUT/$name-linux.wav" "$OUT/$name-$build.wav"
}

# The default instrument plays the demo phrase; within 1e-5 (-100 dBFS) on
# 64 bits. The 32-bit build, where this machine runs it, is held to equal
# samples in three renders: the phrase, 64 notes held on the 64-voice
# example, and the phrase's render through the filter effect with its two
# knobs turned.
compare_renders() {
    local phrase="$ROOT/examples/demo_phrase.mid" notes=() n
    for n in $(seq 28 91); do notes+=(-n "$n:0:1.5:$((30 + n))"); done
    render_both win64 corvalune demo 1e-5 -m "@$phrase@"
    [ -n "$RUN_32BIT" ] || return 0
    render_both win32 corvalune demo 0 -m "@$phrase@"
    render_both win32 corvalune_64 voices64 0 "${notes[@]}" -s 2.5
    render_both win32 corvalune_filter_effect effect 0 -i "@$OUT/demo-linux.wav@" --param-at 2:0=0.3 --param-at 5:1=0.8
}

# nested_render BUILD: the test plug-in whose built-in patch nests the test
# effect, each system's own: it writes the effect into its module folder
# and plays a tone through it, the same on both.
nested_render() {
    local folder="$OUT/nested-$1" said
    rm -rf "$folder" && mkdir -p "$folder/linux" "$folder/windows"
    cp "$HOST/tests/plugins/corvalune/qv_corvalune_nested_effect.so" "$folder/linux/Nested.so"
    cp "$OUT/$1/tests/qv_corvalune_nested_effect.dll" "$folder/windows/Nested.dll"
    XDG_CONFIG_HOME="$folder/linux/config" "$HOST/tools/qvhost" render "$folder/linux/Nested.so" \
        -o "$folder/linux.wav" -s 0.5 -q
    said=$(wine_run "$OUT/$1/tools/qvhost.exe" render "$(win "$folder/windows/Nested.dll")" \
        -o "$(win "$folder/windows.wav")" -s 0.5 -q | tr -d '\r')
    echo "$said"
    [ -f "$folder/windows/Nested/qv_test_effect.dll" ] || { echo "the nested effect was not written"; return 1; }
    # The tone through the effect: well above silence.
    sed -nE 's/.*RMS (-?[0-9.]+) dBFS.*/\1/p' <<<"$said" | awk '{ exit !($1 > -40) }' ||
        { echo "the nested effect plays no tone"; return 1; }
    compare "$1" 1e-5 "$folder/linux.wav" "$folder/windows.wav"
}

# compare_pictures BUILD: the PNG readers' pixels of every picture of the
# tree, the same on both; but the layer's reader (pictures of the product's
# own, all 8-bit) on 16-bit pictures: libpng's takes their samples as
# linear light and converts them to sRGB, the Windows one keeps the high
# byte as the skins' readers on both systems do (README, "Windows builds").
KNOWN_PICTURE_DIFFERENCES="tests/fuzz/corpus/png/grey_alpha_16.png"
compare_pictures() {
    local linux windows known=() p
    for p in $KNOWN_PICTURE_DIFFERENCES; do known+=(-e "\|^$p: | s/, layer .*\$//"); done
    linux=$("$HOST/tests/plugins/png_digests/png_digests" "$ROOT" | sed "${known[@]}")
    windows=$(wine_run "$OUT/$1/tests/plugins/png_digests/png_digests.exe" "$(win "$ROOT")" | tr -d '\r' |
        sed "${known[@]}")
    if [ "$linux" != "$windows" ]; then
        echo "png_digests.exe of $1 differs from the Linux build's (< Linux, > $1):"
        diff <(echo "$linux") <(echo "$windows")
        return 1
    fi
    echo "-- $1: the PNG readers give the same pixels as libpng's for $(wc -l <<<"$linux") pictures"
}

# run_suites BUILD: the test program runs its tests in one process, where
# ctest gives each Linux test one of its own: a test that fails after
# others runs again alone and passes so.
run_suites() {
    local program="$OUT/$1/tests/qv_tests.exe" log="$OUT/$1/tests/qv_tests.log" failed t status=0
    wine_run "$program" --gtest_brief=1 --gtest_filter="-$LEFT_OUT_TESTS:$DISPLAY_SUITES" >"$log" 2>&1 || status=$?
    if [ $status -eq 0 ]; then
        tr -d '\r' <"$log" | grep -E '^\[ *(PASSED|SKIPPED) *\]'
        return 0
    fi
    failed=$(tr -d '\r' <"$log" | sed -nE 's/^\[  FAILED  \] ([A-Za-z0-9_/.]+) \(.*$/\1/p')
    if [ -z "$failed" ]; then
        echo "$1/tests/qv_tests.exe exited with status $status and named no failed test; the end of $log:"
        tr -d '\r' <"$log" | tail -20
        return 1
    fi
    status=0
    for t in $failed; do
        if wine_run "$program" --gtest_brief=1 --gtest_filter="$t" >"$log.alone" 2>&1; then
            echo "-- $t passes alone"
        else
            echo "$1/tests/qv_tests.exe --gtest_filter=$t fails alone too:"
            tr -d '\r' <"$log.alone"
            status=1
        fi
    done
    tr -d '\r' <"$log" | grep -E '^\[ *(PASSED|SKIPPED|FAILED) *\] [0-9]+ tests?'
    return $status
}

# run_display_suites BUILD: the editor suites in one run of the test
# program, on the script's X server. The system's default sound device
# (ALSA's, which Wine plays to) writes what it is given into a file of the
# run's, for the test of the sound player to read back.
run_display_suites() {
    local log="$OUT/$1/tests/qv_display_tests.log" sound="$OUT/$1/tests/sound" status=0
    rm -rf "$sound" && mkdir -p "$sound"
    printf 'pcm.!default {\n    type file\n    slave.pcm "null"\n    file "%s"\n    format "raw"\n}\n' \
        "$sound/played.raw" >"$sound/.asoundrc"
    HOME="$sound" QV_SOUND_CAPTURE="$(win "$sound/played.raw")" DISPLAY="$X_DISPLAY" \
        wine_run "$OUT/$1/tests/qv_tests.exe" --gtest_brief=1 --gtest_filter="$DISPLAY_SUITES" >"$log" 2>&1 ||
        status=$?
    if [ $status -ne 0 ]; then
        echo "$1/tests/qv_tests.exe --gtest_filter=$DISPLAY_SUITES exited with status $status; the end of $log:"
        tr -d '\r' <"$log" | tail -30
        return 1
    fi
    tr -d '\r' <"$log" | grep -E '^\[ *(PASSED|SKIPPED) *\]'
}

# A patch file beside the patch player whose "OS Command" fires at once
# (tests/win32/command_patch.json) runs it only once qvpatch.exe trust has
# put the file's SHA-256 on the list of the user's settings folder, which
# it names; the command runs in the library's folder, which its start line
# names. Trusting it again leaves the list as it is.
trust_patch() {
    local folder="$OUT/trust" said list digest
    rm -rf "$folder" && mkdir -p "$folder"
    "$HOST/tools/qvpatch/qvpatch" "$ROOT/tests/win32/command_patch.json" "$folder/Player.dat" >/dev/null
    cp "$OUT/win64/corvalune_player.dll" "$folder/Player.dll"
    play() {
        wine_run "$OUT/win64/tools/qvhost.exe" render "$(win "$folder/Player.dll")" -o "$(win "$folder/out.wav")" \
            -s 0.5 -q 2>&1 | tr -d '\r'
    }
    said=$(play)
    grep -qF "qvpatch trust \"$(win "$folder/Player.dat" | tr / '\\')\"" <<<"$said" ||
        { echo "$said"; echo "an untrusted patch file was not refused with the way to trust it"; return 1; }
    said=$(wine_run "$OUT/win64/tools/qvpatch/qvpatch.exe" trust "$(win "$folder/Player.dat")" | tr -d '\r')
    echo "$said"
    list=$(sed -nE 's/^trusted .* in (.*)$/\1/p' <<<"$said")
    [ -n "$list" ] || { echo "qvpatch.exe trust named no list"; return 1; }
    list=$(wine_run winepath -u "$list" 2>/dev/null | tr -d '\r')
    digest=$(sha256sum "$folder/Player.dat" | cut -d' ' -f1)
    [ "$(grep -cx "$digest" "$list")" = 1 ] || { echo "$list does not hold $digest once"; return 1; }
    said=$(play)
    echo "$said" | grep "starting"
    grep -qF "in $(win "$folder/" | tr / '\\')" <<<"$said" ||
        { echo "$said"; echo "the command's start line names another folder"; return 1; }
    for _ in $(seq 500); do [ -f "$folder/os_command_ran" ] && break; sleep 0.02; done
    [ -f "$folder/os_command_ran" ] || { echo "the trusted patch's command did not run"; return 1; }
    wine_run "$OUT/win64/tools/qvpatch/qvpatch.exe" trust "$(win "$folder/Player.dat")" >/dev/null &&
        [ "$(grep -cx "$digest" "$list")" = 1 ] || { echo "trusting it again changed the list"; return 1; }
    echo "-- qvpatch.exe trust let the patch file run its command, in the library's folder"
}

# A real host: LMMS's VST instrument host (the project tests/lmms/phrase.mmp,
# the 32-bit DLL on an instrument track) renders the phrase headless, wine32
# running the plug-in's side on the script's X server. The render is not
# silent, and its onsets fall within one of LMMS's buffers (256 frames, as
# the configuration made here says) of the Linux render's of the same notes.
LMMS_BUFFER=256
lmms_render() {
    local folder="$OUT/lmms" project="$ROOT/tests/lmms/phrase.mmp" notes=() root=() key pos len found expected
    rm -rf "$folder" && mkdir -p "$folder/home" "$folder/work"
    cat >"$folder/lmmsrc.xml" <<EOF
<?xml version="1.0"?>
<!DOCTYPE lmms-config-file>
<lmms version="1.2.2">
  <app configured="1" language="en"/>
  <paths vstdir="$OUT/win32/" workingdir="$folder/work/"/>
  <mixer framesperaudiobuffer="$LMMS_BUFFER" audiodev="Dummy (no sound output)" mididev="Dummy (no MIDI support)"/>
</lmms>
EOF
    [ "$(id -u)" -eq 0 ] && root=(--allowroot)
    HOME="$folder/home" DISPLAY="$X_DISPLAY" WINELOADER="$(dirname "$WINE")/wine" \
        timeout 300 lmms "${root[@]}" -c "$folder/lmmsrc.xml" --render "$project" -o "$folder/phrase.wav" -f wav \
        >"$folder/lmms.log" 2>&1 || { echo "lmms --render $project exited with status $?"; tail -20 "$folder/lmms.log"; return 1; }
    # The project's notes at its 120 bpm (96 ticks a second) as the Linux host plays them.
    while read -r key pos len; do
        notes+=(-n "$key:$(awk -v t="$pos" 'BEGIN { print t / 96 }'):$(awk -v t="$len" 'BEGIN { print t / 96 }')")
    done < <(sed -nE 's/.*<note .*key="([0-9]+)".*pos="([0-9]+)".*len="([0-9]+)".*/\1 \2 \3/p' "$project")
    "$HOST/tools/qvhost" render "$HOST/corvalune.so" -o "$folder/linux.wav" -s 6 -q "${notes[@]}"
    found=$("$HOST/tests/plugins/render_onsets/render_onsets" "$folder/phrase.wav")
    expected=$("$HOST/tests/plugins/render_onsets/render_onsets" "$folder/linux.wav")
    echo "-- LMMS: $(sed -n 1p <<<"$found"), onsets at $(sed -n 's/^onset //p' <<<"$found" | paste -sd ' ') (the Linux" \
        "render's: $(sed -n 's/^onset //p' <<<"$expected" | paste -sd ' '))"
    awk -v found="$found" -v expected="$expected" -v within="$LMMS_BUFFER" 'BEGIN {
        n = split(found, f, "\n"); m = split(expected, e, "\n")
        split(f[1], p, " "); if (p[2] < 0.001) { print "the render is silent"; exit 1 }
        if (n != m) { print "LMMS gave " n - 1 " onsets, the phrase has " m - 1; exit 1 }
        for (i = 2; i <= n; i++) {
            split(f[i], a, " "); split(e[i], b, " ")
            if (a[2] - b[2] > within || b[2] - a[2] > within) { print "onset " a[2] " is not within " within " frames of " b[2]; exit 1 }
        }
    }'
}

echo "== Windows builds"
check host-tools host_build
for build in $BUILDS; do
    toolchain=mingw-x86_64.cmake
    [ "$build" = win32 ] && toolchain=mingw-i686.cmake
    check "$build-build" cross_build "$OUT/$build" "$toolchain" corvalune corvalune_64 corvalune_filter_effect \
        qvhost qvpatch_program qv_tests
done
check dll-checks check_dlls
echo "== Windows runs under Wine"
RUN_BUILDS=win64
if [ -n "$RUN_32BIT" ]; then
    RUN_BUILDS="win64 win32"
else
    echo "-- skipped: this machine cannot run 32-bit x86 programs ($RUN_32BIT_NOT): the 32-bit suites, info," \
        "renders, nested render, pictures and the LMMS render are skipped; the 32-bit builds were built and" \
        "their DLL checked"
fi
check wineboot wine_start
for build in $RUN_BUILDS; do check "$build-info" compare_info "$build"; done
check renders compare_renders
for build in $RUN_BUILDS; do
    check "$build-nested" nested_render "$build"
    check "$build-pictures" compare_pictures "$build"
    check "$build-suites" run_suites "$build"
done
check trust trust_patch
start_display
for build in $RUN_BUILDS; do check "$build-display-suites" run_display_suites "$build"; done
if [ -z "$RUN_32BIT" ]; then
    :
elif [ -n "$LMMS_NOT" ]; then
    echo "-- skipped: $LMMS_NOT: the LMMS render is skipped"
else
    check lmms lmms_render
fi
stop_display
echo "== the Windows builds pass"
