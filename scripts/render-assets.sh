#!/usr/bin/env bash
# Renders the SVG artwork under assets/ into the raster files the agent ships.
# Arguments: the build preset to use (default asan).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-asan}"
cmake --build --preset "$preset" --target lumetra-render-assets >/dev/null
tool="build/$preset/tools/render-assets/lumetra-render-assets"
export QT_QPA_PLATFORM=offscreen
# Four times the 200 px the splash draws it at, so it stays sharp on high-density screens.
"$tool" assets/images/logo.svg assets/images/logo_transparent.png 800
"$tool" assets/icons/tray_icon.svg assets/icons/tray_icon.ico 64
echo "render-assets: assets/images/logo_transparent.png assets/icons/tray_icon.ico"
