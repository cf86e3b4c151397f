#!/usr/bin/env bash
# Builds the agent against the bundled fake company servers, starts those servers, and starts
# the agent. Sign in as demo@lumetra.test with the password demo-password. Ctrl+C (or SIGTERM
# to this script) stops the agent and the servers together.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset demo >/dev/null
cmake --build --preset demo --target lumetra-agent lumetra-fake-servers lumetra-store

state_dir="${XDG_DATA_HOME:-$HOME/.local/share}/lumetra-demo"
mkdir -p "$state_dir"
build/demo/tools/fake-servers/lumetra-fake-servers --state "$state_dir/fake-servers.json" \
  --quiet &
servers=$!
agent=""

stop() {
  for pid in $agent $servers; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $agent $servers; do
    wait "$pid" 2>/dev/null || true
  done
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "run: the company's side of the day is at http://127.0.0.1:18480/"
# In the background, so that a signal to this script reaches the trap at once instead of
# waiting for the agent to end.
build/demo/src/app/lumetra-agent "$@" &
agent=$!
wait "$agent"
