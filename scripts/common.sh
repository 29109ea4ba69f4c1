# Shared by the two set-up commands: installs what is missing (as root),
# then configures and builds one configuration.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# QV_JOBS sets the parallel build and test jobs (default: one per core).
JOBS=${QV_JOBS:-$(nproc 2>/dev/null || echo 2)}
# ccache keys compiles by paths relative to the checkout, so a fresh clone
# anywhere reuses what an earlier clone of the same layout compiled (the
# debug information of a reused object then names the folder of the clone
# that compiled it first). Paths compiled into the code, such as the tests'
# QV_SOURCE_DIR, are part of what it hashes: each clone keeps its own.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
if [ -z "${CCACHE_HASHDIR+set}" ] && [ -z "${CCACHE_NOHASHDIR+set}" ]; then
    export CCACHE_NOHASHDIR=true
fi
# ccache caches what uses a precompiled header only when told that the
# header's macros and the time macros may be taken as they are
# (the test program's, tests/CMakeLists.txt).
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}

PACKAGES="cmake ninja-build g++ make libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev ccache clang libclang-rt-dev libfreetype-dev libfontconfig-dev fonts-liberation2 libsndfile1-dev libx11-dev libxext-dev libxtst-dev libxres-dev xvfb xauth timgm6mb-soundfont chuck-data lld dragonfly-reverb-vst dpf-plugins-vst lsp-plugins-vst zynaddsubfx-vst zenity"

# add_architecture ARCH: lets apt install ARCH's packages too (the next
# install_missing that finds one missing reads the package lists again).
add_architecture() {
    dpkg --print-foreign-architectures | grep -qx "$1" && return 0
    echo "Adding the architecture $1"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo dpkg --add-architecture "$1"
}

# missing_packages PACKAGES...: those not installed, each after a space.
missing_packages() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf ' %s' "$p"
    done
}

# install_missing [PACKAGES...]: installs those of PACKAGES (default: $PACKAGES)
# that are missing. It never removes a package the machine has: an install
# that would, stops with apt's message instead.
install_missing() {
    local missing
    missing=$(missing_packages ${@:-$PACKAGES})
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # Waits for another apt run rather than failing beside it.
    $sudo apt-get -o DPkg::Lock::Timeout=1200 update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=1200 install --no-remove -y -qq $missing >/dev/null
}

# would_remove PACKAGES...: the installed packages that installing the
# missing ones of PACKAGES would remove (apt's dry run), one line each.
would_remove() {
    local missing
    missing=$(missing_packages "$@")
    [ -z "$missing" ] && return 0
    apt-get -s -o Debug::NoLocking=1 install $missing | sed -nE 's/^Remv ([^ ]+).*/\1/p'
}

# check LABEL COMMAND...: runs one step of a run and prints its wall-clock
# and processor time ("-- LABEL: N s (processor: U s user, S s system)").
# A command in it that fails ends it and the run, printing the command, where
# it is and its exit status, then "== FAILED: " with the step's label. The
# step runs in a subshell: what it sets stays there.
check() {
    local label=$1 status TIMEFORMAT
    shift
    TIMEFORMAT="-- $label: %0R s (processor: %0U s user, %0S s system)"
    set +e
    time (
        CHECK_SUBSHELL=$BASH_SUBSHELL
        set -eE
        trap 'check_failed_at $? "$BASH_COMMAND" "$LINENO" "${BASH_SOURCE[0]:-bash}" "${FUNCNAME[*]}"' ERR
        "$@"
    )
    status=$?
    set -e
    [ "$status" -eq 0 ] || fail "$label" "$* exited with status $status"
}

# The ERR trap: names the command that failed, where it is and its status.
# Only the shell of the step (or of the script, outside steps) speaks: a
# command substitution's failure is named by the line that holds it. A
# step's own command is not named: its output says why, and check names it.
check_failed_at() {
    local where="line $3 of ${4##*/}" functions=${5% main} line
    [ "$BASH_SUBSHELL" -eq "$CHECK_SUBSHELL" ] || return 0
    case $functions in check*) return 0 ;; esac
    functions=${functions% check*}
    [ -n "$functions" ] && where="$where, in $functions"
    if [ "$CHECK_SUBSHELL" -eq 0 ]; then
        echo "== FAILED: $2 exited with status $1 ($where)"
    else
        echo "-- failed with status $1: $2 ($where)"
    fi
    # A pipeline is named by its last command: its line shows it whole.
    line=$(sed -n "$3{s/^[[:space:]]*//;p;}" "$4" 2>/dev/null) || true
    [ -z "$line" ] || [ "$line" = "$2" ] || echo "--   the line: $line"
}
# Outside the steps, a command that fails ends the run as set -e has it,
# after the trap has named it.
CHECK_SUBSHELL=0
set -E
trap 'check_failed_at $? "$BASH_COMMAND" "$LINENO" "${BASH_SOURCE[0]:-bash}" "${FUNCNAME[*]}"' ERR

# fail LABEL WHY: ends the run, naming the step that failed and why.
fail() {
    echo "== FAILED: $1: $2"
    exit 1
}

# configure DIR [cmake options...]
configure() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}

# build_config DIR [cmake options...]: configures and builds everything.
build_config() {
    configure "$@"
    cmake --build "$1" -j "$JOBS"
}
