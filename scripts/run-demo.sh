#!/usr/bin/env bash
# Starts the fake company servers and the agent, and ends them in order: on Ctrl+C or SIGTERM
# the agent first, so that its closing sequence still reaches the servers and delivers the last
# records, then the servers. A second Ctrl+C while the agent closes ends it at once; what it had
# not sent stays in its store for the next start.
#
# usage: run-demo.sh AGENT FAKE_SERVERS STATE_FILE [agent arguments...]
# LUMETRA_DEMO_SERVER_ARGS: more arguments for the fake servers (the tests give their own ports).
set -euo pipefail

agent_program=$1
servers_program=$2
state_file=$3
shift 3

agent=""
servers=""
stopping=0

stop() {
  if [ "$stopping" = 1 ]; then return; fi
  stopping=1
  trap 'if [ -n "$agent" ]; then kill -KILL "$agent" 2>/dev/null || true; fi' INT TERM
  if [ -n "$agent" ]; then
    kill -TERM "$agent" 2>/dev/null || true
    while kill -0 "$agent" 2>/dev/null; do wait "$agent" 2>/dev/null || true; done
  fi
  if [ -n "$servers" ]; then
    kill -TERM "$servers" 2>/dev/null || true
    wait "$servers" 2>/dev/null || true
  fi
}
trap stop EXIT
trap 'stop; exit 130' INT
trap 'stop; exit 143' TERM

# Each in a process group of its own, so that a terminal's Ctrl+C reaches only this script, which
# then ends them one after the other. (Without job control a background child is no group
# leader, so setsid keeps its process id.)
# shellcheck disable=SC2086
setsid "$servers_program" --state "$state_file" --quiet ${LUMETRA_DEMO_SERVER_ARGS:-} &
servers=$!
setsid "$agent_program" "$@" &
agent=$!
# In the background and waited for, so that a signal reaches the traps at once.
status=0
wait "$agent" || status=$?
agent=""
exit "$status"
