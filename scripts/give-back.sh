# Sourced by the scripts that build: run with sudo, they give what they made in the checkout back to the user who ran
# sudo, so that a later build as that user can write to build/. Files that were there before keep their owner.
#
# It runs as root, so it changes only what lies in this checkout: find does not follow symbolic links, chown -h changes
# a link and not what it names, -xdev stays on the checkout's file system, -execdir works from each file's own folder
# so that a folder swapped for a link meanwhile leads nowhere else, and a file with a second hard link (which may be
# the same file somewhere outside) keeps its owner. A checkout that is not that user's own is left as it is.

# Marks the start of what the script makes.
start_giving_back() {
  made_since=
  ((EUID == 0)) || return 0
  [[ ${SUDO_UID:-} =~ ^[1-9][0-9]*$ ]] || return 0
  give_to=$SUDO_UID:${SUDO_GID:-$SUDO_UID}
  [[ $give_to =~ ^[0-9]+:[0-9]+$ ]] || return 0
  if [[ $(stat -c %u .) != "$SUDO_UID" ]]; then
    echo "$PWD is not the own folder of $(id -un "$SUDO_UID" 2>/dev/null || echo "$SUDO_UID"), so what this run" \
      "makes in it stays root's."
    return 0
  fi
  made_since=$(mktemp)
}

give_back() {
  [[ -n ${made_since:-} ]] || return 0
  find . -xdev -user 0 -newer "$made_since" \( -type d -o -links 1 \) -execdir chown -h "$give_to" {} + || true
  rm -f "$made_since"
  made_since=
  echo "Gave the files that this run made in $PWD back to $(id -un "$SUDO_UID" 2>/dev/null || echo "$SUDO_UID")."
}
