#!/usr/bin/env bash
# Builds the agent against the bundled fake company servers, starts those servers, and starts
# the agent. Sign in as demo@lumetra.test with the password demo-password.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset demo >/dev/null
cmake --build --preset demo --target lumetra-agent lumetra-fake-servers

state_dir="${XDG_DATA_HOME:-$HOME/.local/share}/lumetra-demo"
mkdir -p "$state_dir"
build/demo/tools/fake-servers/lumetra-fake-servers --state "$state_dir/fake-servers.json" \
  --quiet &
servers=$!
trap 'kill "$servers" 2>/dev/null || true; wait "$servers" 2>/dev/null || true' EXIT

build/demo/src/app/lumetra-agent "$@"
