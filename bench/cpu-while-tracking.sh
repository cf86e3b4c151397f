#!/usr/bin/env bash
# Prints the agent's CPU use while it tracks a task: first with the window hidden in the tray,
# then with the window shown. The agent of the demo preset runs against the fake servers in a
# private X session with a window manager and a notification area; the script signs in as the
# demo employee by typing into the form, lets the saved auto-start task begin, hides the
# window with the title bar's close button and later brings it back by starting the agent a
# second time. CPU is utime + stime from /proc/<pid>/stat over each phase.
#
#   cmake --preset demo && cmake --build --preset demo --target lumetra-agent lumetra-fake-servers
#   bench/cpu-while-tracking.sh [minutes per phase, default 10]
#
# LUMETRA_BENCH_BUILD picks another build folder (its agent must talk to 127.0.0.1:18480-3).
# With LUMETRA_BENCH_PAINTS=1 the agent also logs the toolkit's repaints, and the script
# prints how many happened in each phase (a check that the hidden window draws nothing; the
# logging itself costs CPU, so take the CPU figures from a run without it).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${LUMETRA_BENCH_IN_SESSION:-}" ]; then
  export LUMETRA_BENCH_IN_SESSION=1
  exec scripts/with-test-session.sh "$0" "$@"
fi

minutes="${1:-10}"
build="${LUMETRA_BENCH_BUILD:-build/demo}"
agent="$build/src/app/lumetra-agent"
servers="$build/tools/fake-servers/lumetra-fake-servers"
for program in "$agent" "$servers"; do
  if [ ! -x "$program" ]; then
    echo "cpu-while-tracking: $program is missing; build the demo preset first" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
helpers=()
agent_pid=""
cleanup() {
  if [ -n "$agent_pid" ]; then
    kill "$agent_pid" 2>/dev/null || true
    wait "$agent_pid" 2>/dev/null || true
  fi
  for pid in "${helpers[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "cpu-while-tracking: $1" >&2
  echo "--- agent log (last lines) ---" >&2
  tail -n 30 "$work/agent.log" >&2 || true
  exit 1
}

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local limit=$1
  shift
  for _ in $(seq 1 $((limit * 10))); do
    if "$@" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

ticks() { # utime + stime of the agent, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$agent_pid/stat"
}

paints() {
  grep -c "qt.widgets.painting" "$work/agent.log" || true
}

openbox --sm-disable >/dev/null 2>&1 &
helpers+=($!)
trayer --edge top --widthtype pixel --width 200 >/dev/null 2>&1 &
helpers+=($!)
"$servers" --state "$work/servers.json" --quiet >"$work/servers.log" 2>&1 &
helpers+=($!)
wait_for 10 bash -c 'exec 3<>/dev/tcp/127.0.0.1/18480' || fail "the fake servers did not start"

# The task the agent starts by itself once the employee has signed in.
config="$XDG_CONFIG_HOME/Lumetra/lumetra-agent"
mkdir -p "$config"
printf '[General]\nauto_start_task_id=WEB-201\n' >"$config/preferences.ini"

rules="${QT_LOGGING_RULES:-}"
if [ -n "${LUMETRA_BENCH_PAINTS:-}" ]; then
  # Every widget repaint the toolkit makes, one line each, with its category in front.
  rules="qt.widgets.painting=true"
  export QT_MESSAGE_PATTERN="%{category} %{message}"
fi
QT_LOGGING_RULES="$rules" "$agent" >"$work/agent.log" 2>&1 &
agent_pid=$!

title="Lumetra Time Tracking Agent"
window=""
find_window() {
  window="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1)"
  [ -n "$window" ]
}
wait_for 30 find_window || fail "the agent's window did not appear"
# The splash routes to the sign-in form after its pause.
wait_for 30 grep -q "First frame painted" "$work/agent.log" || fail "the splash was never painted"
sleep 3
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.5
xdotool type --delay 30 "demo@lumetra.test"
xdotool key Tab
xdotool type --delay 30 "demo-password"
xdotool key Return

# Tracking has begun once the agent has opened a work session.
wait_for 60 grep -q "WORK START" "$work/agent.log" || fail "no work session began after signing in"
# Let the start-up work (projects, seeding, the first screenshot timers) settle.
sleep 20

# The title bar's close button, 10 px from the right edge, in the middle of the 48 px bar.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 24)) 24 click 1
hidden() {
  xwininfo -id "$window" | grep -q "IsUnMapped"
}
wait_for 10 hidden || fail "the close button did not hide the window (is a tray available?)"
sleep 5

clock_ticks="$(getconf CLK_TCK)"
seconds="$(awk -v m="$minutes" 'BEGIN { print int(m * 60) }')"
measure() { # prints CPU % of one core over the phase
  local before after paints_before paints_after load
  paints_before="$(paints)"
  before="$(ticks)"
  sleep "$seconds"
  after="$(ticks)"
  paints_after="$(paints)"
  load="$(cut -d' ' -f1-3 /proc/loadavg)"
  awk -v t=$((after - before)) -v hz="$clock_ticks" -v s="$seconds" -v name="$1" \
    -v load="$load" -v painted=$((paints_after - paints_before)) -v logged="${LUMETRA_BENCH_PAINTS:-}" \
    'BEGIN {
       printf "%-7s %5.1f s of CPU in %d s: %.3f %% of one core (load average %s)", name,
         t / hz, s, 100 * t / hz / s, load
       if (logged != "") printf ", %d repaint lines", painted
       printf "\n"
     }'
}

echo "agent: $agent, $minutes min per phase, tracking WEB-201 ($(nproc) cores)"
measure "hidden"

# A second start hands over to the running agent, which shows its window again.
"$agent" >"$work/second.log" 2>&1 || fail "the second start did not hand over"
shown() {
  xwininfo -id "$window" | grep -q "IsViewable"
}
wait_for 10 shown || fail "the window did not come back"
sleep 5
measure "shown"
