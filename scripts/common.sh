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

install_missing() {
    local missing=""
    for p in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # Waits for another apt run rather than failing beside it.
    $sudo apt-get -o DPkg::Lock::Timeout=1200 update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=1200 install -y -qq $missing >/dev/null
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
