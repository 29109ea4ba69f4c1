# Shared by the two set-up commands: installs what is missing (as root),
# then configures and builds one configuration.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# QV_JOBS sets the parallel build and test jobs (default: one per core).
JOBS=${QV_JOBS:-$(nproc 2>/dev/null || echo 2)}

PACKAGES="cmake ninja-build g++ make libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev ccache clang libclang-rt-dev libfreetype-dev libfontconfig-dev fonts-liberation2 libsndfile1-dev libx11-dev libxext-dev libxtst-dev libxres-dev xvfb xauth timgm6mb-soundfont chuck-data"

install_missing() {
    local missing=""
    for p in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
}

# build_config DIR [cmake options...]
build_config() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}
