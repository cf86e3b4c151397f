#!/usr/bin/env bash
# Builds the agent and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target lumetra-agent
exec build/release/src/app/lumetra-agent "$@"
