#!/usr/bin/env bash
# Builds the plug-ins and tools (installing what is missing, as the set-up
# commands do) and installs them: the plug-ins into a VST 2 folder (default
# ~/.vst), qvhost, qvpatch, the patch player and the examples under a prefix
# (default ~/.local).
#   bash scripts/install.sh [VST-FOLDER [PREFIX]]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
cd "$ROOT"
# A build folder of its own: the main job's keeps its tests.
OUT=${QV_BUILD_ROOT:-$ROOT/build-install}
VST=$(realpath -m "${1:-$HOME/.vst}")
PREFIX=$(realpath -m "${2:-$HOME/.local}")
build_config "$OUT" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF \
    -DQV_VST_DIR="$VST" -DCMAKE_INSTALL_PREFIX="$PREFIX"
cmake --install "$OUT" >/dev/null
echo "plug-ins in $VST: $(cd "$VST" && ls corvalune*.so | tr '\n' ' ')"
echo "tools in $PREFIX/bin: qvhost qvpatch (the patch player in $PREFIX/lib/corvalune)"
case ":$PATH:" in
*":$PREFIX/bin:"*) ;;
*) echo "$PREFIX/bin is not on PATH: export PATH=\"$PREFIX/bin:\$PATH\" (and in ~/.profile for later shells)" ;;
esac
