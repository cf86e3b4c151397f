#!/bin/sh
# Lists a staged agent folder for the installer: one line per entry, "F path" for a file and
# "D path" for a folder, relative to the stage with backslashes, children before their folder.
# The installer ships the list; the uninstaller, and the next version's installer, delete
# exactly what it names, never a folder's whole content.
# Usage: stage-manifest.sh STAGE_DIR OUT_FILE
set -eu
if [ "$#" -ne 2 ]; then
  echo "usage: stage-manifest.sh STAGE_DIR OUT_FILE" >&2
  exit 2
fi
stage=$1
out=$2
if [ ! -f "$stage/lumetra-agent.exe" ]; then
  echo "stage-manifest: $stage has no lumetra-agent.exe at its top" >&2
  exit 1
fi
# Names the installer keeps for itself.
for own in uninstall.exe installed-files.txt; do
  if [ -e "$stage/$own" ]; then
    echo "stage-manifest: $stage must not hold $own: the installer writes it" >&2
    exit 1
  fi
done
if [ -n "$(find "$stage" -mindepth 1 ! -type f ! -type d -print -quit)" ]; then
  echo "stage-manifest: $stage holds links or special files; stage plain files only" >&2
  exit 1
fi
# The uninstaller reads the list in the system's code page: plain ASCII names only, and none
# that could lead out of the folder.
if find "$stage" -mindepth 1 -print | LC_ALL=C grep -q '[^ -~]\|\\'; then
  echo "stage-manifest: $stage holds names with non-ASCII characters or backslashes" >&2
  exit 1
fi
(cd "$stage" && find . -mindepth 1 -depth \( -type f -printf 'F %P\n' \) -o \
  \( -type d -printf 'D %P\n' \)) | sed 's|/|\\|g' >"$out"
