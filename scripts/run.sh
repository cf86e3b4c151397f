#!/usr/bin/env bash
# Builds the agent against the bundled fake company servers, starts those servers, and starts
# the agent. Sign in as demo@lumetra.test with the password demo-password. Ctrl+C (or SIGTERM
# to this script) ends the agent first, which sends its last records, then the servers.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-demo.sh

state_dir="${XDG_DATA_HOME:-$HOME/.local/share}/lumetra-demo"
mkdir -p "$state_dir"
echo "run: the company's side of the day is at http://127.0.0.1:18480/"
exec scripts/run-demo.sh build/demo/src/app/lumetra-agent \
  build/demo/tools/fake-servers/lumetra-fake-servers "$state_dir/fake-servers.json" "$@"
