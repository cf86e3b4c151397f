#!/usr/bin/env bash
# The Windows installer, built by scripts/build-installer.sh from a stand-in stage and run
# under wine in a wine prefix made for this test alone.
#   installer-test.sh CASE STANDIN_EXE
# CASE: install_and_uninstall | closing_the_agent | signing. STANDIN_EXE is
# lumetra_agent_standin.exe (see lumetra_agent_standin.cpp), packed as lumetra-agent.exe.
#
# What wine can and cannot check of a signature: WinVerifyTrust under wine trusts only the
# roots of the host's certificate store, so a test certificate made here never verifies
# there, and wine does not check revocation. The signing case therefore checks signatures with
# osslsigncode against the test certificate as the only root, and under wine only that the
# signed installer still unpacks and installs (its own integrity check passes) and that what it
# installed carries the signature. The agent's side (refusing unsigned files and other
# signers) is tst_AuthenticodeInstallerLauncher's.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() {
  echo "-- $*"
}

[ "$#" -eq 2 ] || fail "usage: installer-test.sh CASE STANDIN_EXE"
case_name=$1
standin=$2
root="$(cd "$(dirname "$0")/../.." && pwd)"
# The real_agent case takes the staged folder of a windows build instead.
if [ "$case_name" = real_agent ]; then
  [ -f "$standin/lumetra-agent.exe" ] || fail "no staged agent in $standin (scripts/build-windows.sh)"
  [ -n "${DISPLAY:-}" ] || fail "the real agent needs an X server (scripts/with-test-session.sh)"
else
  [ -f "$standin" ] || fail "the stand-in agent $standin is not built"
fi

# Missing tools fail the test: a skipped installer test would read as a working installer.
command -v makensis >/dev/null || fail "makensis is missing (Debian package nsis; scripts/install-deps.sh)"
loader="$(command -v wine64 || true)"
if [ -z "$loader" ] && [ -x /usr/lib/wine/wine64 ]; then
  loader=/usr/lib/wine/wine64
fi
[ -n "$loader" ] || fail "no 64-bit wine loader (Debian package wine64; scripts/install-deps.sh)"
server="$(command -v wineserver || true)"
if [ -z "$server" ] && [ -x /usr/lib/wine/wineserver64 ]; then
  server=/usr/lib/wine/wineserver64
fi
[ -n "$server" ] || fail "no wineserver (Debian package wine; scripts/install-deps.sh)"

work="$(mktemp -d)"
export WINEPREFIX="$work/wine"
export WINEDEBUG=-all
# No Mono or Gecko prompts, no menu entries on the host for the shortcut.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINELOADER="$loader"
cleanup() {
  "$server" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# A Windows program, its exit status passed on; none may run for more than five minutes.
win() {
  timeout 300 "$loader" "$@"
}
# Until every Windows process of this prefix has ended.
settle() {
  timeout 120 "$server" -w || fail "wine processes still running after 120 s"
}

step "making the wine prefix"
timeout 600 "$loader" wineboot --init >"$work/wineboot.log" 2>&1 || {
  cat "$work/wineboot.log" >&2
  fail "wine could not make its prefix"
}
settle

windows_path() {
  win winepath -w "$1" | tr -d '\r'
}
unix_path() {
  win winepath -u "$1" | tr -d '\r'
}
windows_variable() {
  win cmd /c echo "%$1%" | tr -d '\r'
}

local_appdata="$(unix_path "$(windows_variable LOCALAPPDATA)")"
appdata="$(unix_path "$(windows_variable APPDATA)")"
[ -d "$local_appdata" ] && [ -d "$appdata" ] || fail "the prefix has no user profile folders"
install_dir="$local_appdata/Programs/Lumetra Agent"
install_dir_win="$(windows_path "$install_dir")"
shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/Lumetra Time Tracking Agent.lnk"
data_dir="$appdata/Lumetra/lumetra-agent"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\LumetraAgent'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
run_value='Lumetra Time Tracking Agent'

# Every start of the stand-in writes here.
standin_log="$work/standin.log"
LUMETRA_STANDIN_LOG="$(windows_path "$standin_log")"
export LUMETRA_STANDIN_LOG

# stage NAME [extra relative file ...]: a stage folder with the stand-in as the agent.
stage() {
  local folder="$work/stage-$1"
  shift
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$standin" "$folder/lumetra-agent.exe"
  local extra
  for extra in "$@"; do
    mkdir -p "$(dirname "$folder/$extra")"
    echo "$extra" >"$folder/$extra"
  done
  echo "$folder"
}

# build STAGE VERSION: the installer's path.
build() {
  "$root/scripts/build-installer.sh" "$1" "$2" "$work/out" | tail -n 1
}

# registry_value KEY NAME: the value's data, or nothing when there is none.
registry_value() {
  win reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '{ if (index($0, "    " name "    ") == 1) { sub("^    " name "    [A-Z_]+    ", ""); print } }'
}
key_exists() {
  win reg query "$1" >/dev/null 2>&1
}

# expect_log LINE: the stand-in wrote this line (within 20 s).
expect_log() {
  local waited=0
  until [ -f "$standin_log" ] && grep -qxF -- "$1" "$standin_log"; do
    [ "$waited" -lt 200 ] || {
      echo "stand-in log:" >&2
      cat "$standin_log" >&2 2>/dev/null || true
      fail "the stand-in never wrote \"$1\""
    }
    sleep 0.1
    waited=$((waited + 1))
  done
}

# run_setup EXPECTED_STATUS SETUP ARGUMENTS...
run_setup() {
  local expected=$1 setup=$2 status=0
  shift 2
  win "$setup" "$@" || status=$?
  [ "$status" = "$expected" ] || fail "$(basename "$setup") $* exited with $status, not $expected"
}

expect_installed() {
  local version=$1
  [ -f "$install_dir/lumetra-agent.exe" ] || fail "lumetra-agent.exe is not installed"
  [ -f "$install_dir/uninstall.exe" ] || fail "the uninstaller is not installed"
  [ -f "$shortcut" ] || fail "the Start menu shortcut is missing"
  [ "$(registry_value "$uninstall_key" DisplayVersion)" = "$version" ] ||
    fail "the uninstall entry says version \"$(registry_value "$uninstall_key" DisplayVersion)\", not $version"
  [ "$(registry_value "$uninstall_key" DisplayName)" = "Lumetra Time Tracking Agent" ] ||
    fail "the uninstall entry's name is wrong"
  [ "$(registry_value "$uninstall_key" UninstallString)" = "\"$install_dir_win\\uninstall.exe\"" ] ||
    fail "the uninstall entry's command is \"$(registry_value "$uninstall_key" UninstallString)\""
  [ "$(registry_value "$uninstall_key" QuietUninstallString)" = "\"$install_dir_win\\uninstall.exe\" /S" ] ||
    fail "the uninstall entry's quiet command is wrong"
}

expect_uninstalled() {
  [ ! -e "$install_dir/lumetra-agent.exe" ] || fail "lumetra-agent.exe is still installed"
  [ ! -e "$shortcut" ] || fail "the Start menu shortcut is still there"
  ! key_exists "$uninstall_key" || fail "the uninstall entry is still there"
  [ -z "$(registry_value "$run_key" "$run_value")" ] || fail "the log-on entry is still there"
}

# start_agent ARGUMENTS...: starts the installed stand-in in the background; its wine
# loader's pid in agent_pid once it runs.
start_agent() {
  "$loader" "$install_dir_win\\lumetra-agent.exe" "$@" &
  agent_pid=$!
  expect_log "start $*"
  expect_log "running"
}

# expect_ended PID: that process has ended (within 20 s).
expect_ended() {
  local waited=0
  while kill -0 "$1" 2>/dev/null; do
    [ "$waited" -lt 200 ] || fail "the running agent was not ended"
    sleep 0.1
    waited=$((waited + 1))
  done
}

case_install_and_uninstall() {
  step "silent install"
  local setup1 setup2
  setup1="$(build "$(stage one plugins/old-plugin.dll translations/en.qm)" 1.0.0)"
  [ "$(basename "$setup1")" = "LumetraSetup-1.0.0.exe" ] || fail "the installer is $setup1"
  run_setup 0 "$setup1" /SILENT /CLOSEAPPLICATIONS /FORCEAPPLICATIONS /NORESTART
  settle
  expect_installed 1.0.0
  [ -f "$install_dir/plugins/old-plugin.dll" ] && [ -f "$install_dir/translations/en.qm" ] ||
    fail "the staged folders were not installed"
  [ "$(registry_value "$uninstall_key" Publisher)" = "Lumetra" ] || fail "the publisher is wrong"
  [ ! -e "$standin_log" ] || fail "the agent was started without /autoupdate=1"

  step "the installed program runs"
  win "$install_dir_win\\lumetra-agent.exe" hello || fail "the installed agent does not run"
  expect_log "start hello"

  step "update with /autoupdate=1 starts the new agent"
  setup2="$(build "$(stage two plugins/new-plugin.dll translations/en.qm)" 2.0.0)"
  rm -f "$standin_log"
  run_setup 0 "$setup2" /SILENT /CLOSEAPPLICATIONS /FORCEAPPLICATIONS /NORESTART /autoupdate=1
  expect_log "start"
  settle
  expect_installed 2.0.0
  [ ! -e "$install_dir/plugins/old-plugin.dll" ] || fail "the old version's file stayed behind"
  [ -f "$install_dir/plugins/new-plugin.dll" ] || fail "the new version's file is missing"
  [ "$(grep -c . "$standin_log")" = 1 ] || fail "the agent was started more than once"

  step "silent uninstall keeps the user's data"
  # What the agent itself leaves: its log-on entry and its data.
  win reg add "$run_key" /v "$run_value" /d "\"$install_dir_win\\lumetra-agent.exe\"" /f \
    >/dev/null || fail "could not write the log-on entry"
  [ -n "$(registry_value "$run_key" "$run_value")" ] || fail "the log-on entry was not written"
  mkdir -p "$data_dir"
  echo "tracked time" >"$data_dir/store.box"
  # The uninstaller runs from a copy of itself in the temporary folder and returns at once.
  win "$install_dir_win\\uninstall.exe" /S || fail "the uninstaller did not start"
  settle
  expect_uninstalled
  [ ! -e "$install_dir" ] || fail "the install folder is still there: $(ls -R "$install_dir")"
  [ "$(cat "$data_dir/store.box")" = "tracked time" ] || fail "the user's data was removed"

  step "uninstall leaves files it did not install"
  run_setup 0 "$setup2" /SILENT
  settle
  echo "mine" >"$install_dir/notes.txt"
  win "$install_dir_win\\uninstall.exe" /SILENT || fail "the uninstaller did not start"
  settle
  expect_uninstalled
  [ "$(cat "$install_dir/notes.txt")" = "mine" ] || fail "the user's own file was removed"
  [ "$(ls -A "$install_dir")" = "notes.txt" ] || fail "the uninstaller left $(ls -A "$install_dir")"
}

case_real_agent() {
  step "silent install of the staged agent"
  local setup agent_log
  setup="$(build "$standin" 1.0.0)"
  run_setup 0 "$setup" /SILENT /CLOSEAPPLICATIONS /FORCEAPPLICATIONS /NORESTART
  settle
  expect_installed 1.0.0
  [ -f "$install_dir/platforms/qwindows.dll" ] || fail "the platform plugin was not installed"

  step "started from the Start menu, it draws its first frame"
  agent_log="$data_dir/logs/lumetra-agent.log"
  win start /unix "$shortcut" || fail "the Start menu shortcut does not start"
  local waited=0
  until [ -f "$agent_log" ] && grep -qF "[Splash] First frame painted" "$agent_log"; do
    [ "$waited" -lt 600 ] || {
      cat "$agent_log" >&2 2>/dev/null || true
      fail "the installed agent never painted its first frame"
    }
    sleep 0.1
    waited=$((waited + 1))
  done

  step "closed as the installer closes it, then uninstalled"
  win "$install_dir_win\\lumetra-agent.exe" --quit || fail "the agent did not close on --quit"
  win "$install_dir_win\\uninstall.exe" /S || fail "the uninstaller did not start"
  settle
  expect_uninstalled
  [ -f "$agent_log" ] || fail "the agent's data folder was removed"
}

case_closing_the_agent() {
  local setup1 setup2 setup3
  setup1="$(build "$(stage one)" 1.0.0)"
  setup2="$(build "$(stage two)" 2.0.0)"
  setup3="$(build "$(stage three)" 3.0.0)"
  run_setup 0 "$setup1" /SILENT
  settle
  expect_installed 1.0.0

  step "a silent install closes a running agent through its --quit"
  start_agent --stay
  run_setup 0 "$setup2" /SILENT /NORESTART
  expect_log "start --quit"
  expect_log "closed"
  expect_log "quit: closed"
  expect_ended "$agent_pid"
  expect_installed 2.0.0

  step "an agent that does not close is not ended without /FORCEAPPLICATIONS"
  rm -f "$standin_log"
  start_agent --stay --stubborn
  local status=0
  win "$setup3" /SILENT /CLOSEAPPLICATIONS /NORESTART || status=$?
  [ "$status" != 0 ] || fail "the install reported success with the agent still running"
  expect_log "quit: timed out"
  kill -0 "$agent_pid" 2>/dev/null || fail "the agent was ended without /FORCEAPPLICATIONS"
  expect_installed 2.0.0

  step "the updater's switches end it and start the new agent"
  rm -f "$standin_log"
  run_setup 0 "$setup3" /SILENT /CLOSEAPPLICATIONS /FORCEAPPLICATIONS /NORESTART /autoupdate=1
  expect_ended "$agent_pid"
  expect_log "start --quit"
  expect_log "start"
  settle
  expect_installed 3.0.0

  step "the uninstaller closes a running agent too"
  rm -f "$standin_log"
  start_agent --stay
  win "$install_dir_win\\uninstall.exe" /S || fail "the uninstaller did not start"
  expect_log "closed"
  expect_ended "$agent_pid"
  settle
  expect_uninstalled
  [ ! -e "$install_dir" ] || fail "the install folder is still there: $(ls -R "$install_dir")"
}

case_signing() {
  command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/install-deps.sh)"
  command -v openssl >/dev/null || fail "openssl is missing (scripts/install-deps.sh)"
  step "a throw-away code-signing certificate"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout "$work/key.pem" \
    -out "$work/cert.pem" -subj "/CN=Lumetra Test Publisher/O=Lumetra Tests" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" 2>/dev/null ||
    fail "openssl could not make the certificate"
  local stage_dir setup verify
  stage_dir="$(stage signed)"
  local before
  before="$(sha256sum "$stage_dir/lumetra-agent.exe")"

  step "a publisher that is not the certificate's is refused"
  if LUMETRA_SIGN_CERT="$work/cert.pem" LUMETRA_SIGN_KEY="$work/key.pem" \
    LUMETRA_INSTALLER_PUBLISHER="Someone Else Ltd" build "$stage_dir" 1.0.0 >/dev/null 2>&1; then
    fail "an installer was signed for a publisher the certificate does not name"
  fi
  [ ! -e "$work/out/LumetraSetup-1.0.0.exe" ] || fail "a refused build left an installer"

  step "signed build"
  setup="$(LUMETRA_SIGN_CERT="$work/cert.pem" LUMETRA_SIGN_KEY="$work/key.pem" \
    LUMETRA_INSTALLER_PUBLISHER="Lumetra Test Publisher" build "$stage_dir" 1.0.0)"
  [ "$(sha256sum "$stage_dir/lumetra-agent.exe")" = "$before" ] || fail "the stage was changed"
  verify="$(osslsigncode verify -in "$setup" -CAfile "$work/cert.pem" 2>&1)" ||
    fail "the installer's signature does not verify: $verify"
  grep -q "Subject: /CN=Lumetra Test Publisher/" <<<"$verify" ||
    fail "the installer's signer is not named: $verify"
  grep -qx "Signature verification: ok" <<<"$verify" || fail "no verified signature: $verify"
  # Not a pass for any signature: against the system's roots alone the chain is not trusted.
  if osslsigncode verify -in "$setup" >/dev/null 2>&1; then
    fail "a self-signed installer verified against the system's roots"
  fi
  if osslsigncode verify -in "$(stage unsigned)/lumetra-agent.exe" -CAfile "$work/cert.pem" \
    >/dev/null 2>&1; then
    fail "an unsigned program verified"
  fi

  step "the signed installer installs under wine, and what it installs is signed"
  run_setup 0 "$setup" /SILENT /NORESTART
  settle
  expect_installed 1.0.0
  [ "$(registry_value "$uninstall_key" Publisher)" = "Lumetra Test Publisher" ] ||
    fail "the uninstall entry's publisher is not the signer"
  local program
  for program in lumetra-agent.exe uninstall.exe; do
    verify="$(osslsigncode verify -in "$install_dir/$program" -CAfile "$work/cert.pem" 2>&1)" ||
      fail "the installed $program is not signed: $verify"
  done
  win "$install_dir_win\\lumetra-agent.exe" signed || fail "the signed agent does not run"
  expect_log "start signed"
}

case "$case_name" in
install_and_uninstall | closing_the_agent | signing | real_agent) "case_$case_name" ;;
*) fail "no case $case_name" ;;
esac
echo "PASS: $case_name"
