#!/usr/bin/env bash
# Builds the plug-ins and tools (installing what is missing, as the set-up
# commands do) and installs them: the plug-ins into a VST 2 folder (default
# ~/.vst), qvhost, qvpatch, the patch player and the examples under a prefix
# (default ~/.local). Ardour searches no folder under HOME by default, so the
# plug-ins are also linked into /usr/local/lib/vst, one of its folders, when
# this user may write there (or sudo may without asking).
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
PLUGINS=$(cd "$VST" && ls corvalune*.so)
echo "plug-ins in $VST: $(echo $PLUGINS)"
echo "tools in $PREFIX/bin: qvhost qvpatch (the patch player in $PREFIX/lib/corvalune)"
case ":$PATH:" in
*":$PREFIX/bin:"*) ;;
*) echo "$PREFIX/bin is not on PATH: export PATH=\"$PREFIX/bin:\$PATH\" (and in ~/.profile for later shells)" ;;
esac

# Links the plug-ins into a folder of Ardour's default search path. A link
# loads as the file it names (the plug-ins find their patch and folder of
# files beside the real file).
SYSTEM_VST=${QV_SYSTEM_VST_DIR:-/usr/local/lib/vst}
link_into_system_folder() {
    local run=()
    if [ "$VST" = "$SYSTEM_VST" ]; then return 0; fi
    if ! { mkdir -p "$SYSTEM_VST" 2>/dev/null && [ -w "$SYSTEM_VST" ]; }; then
        if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
            run=(sudo -n)
            "${run[@]}" mkdir -p "$SYSTEM_VST"
        else
            return 1
        fi
    fi
    for p in $PLUGINS; do "${run[@]}" ln -sfn "$VST/$p" "$SYSTEM_VST/$p"; done
}
if link_into_system_folder; then
    echo "linked into $SYSTEM_VST (searched by Ardour): $(echo $PLUGINS)"
else
    echo "Ardour does not search $VST: add it in Ardour's Preferences > Plugins > VST > Linux VST Path and"
    echo "rescan, or link the plug-ins into $SYSTEM_VST: sudo ln -sfn $VST/corvalune*.so $SYSTEM_VST/"
fi
