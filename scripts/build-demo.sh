#!/usr/bin/env bash
# Builds what scripts/run.sh runs: the demo preset's agent, fake servers and store tool. CI runs
# this too, so the README's first command is built on every run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset demo >/dev/null
cmake --build --preset demo --target lumetra-agent lumetra-fake-servers lumetra-store
