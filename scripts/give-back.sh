# Sourced by the scripts that build: run with sudo, they give what they made in the checkout back to the user who ran
# sudo, so that a later build as that user can write to build/. Files that were there before keep their owner.

# Marks the start of what the script makes.
start_giving_back() {
  if ((EUID == 0)) && [[ ${SUDO_UID:-0} != 0 ]]; then made_since=$(mktemp); fi
}

give_back() {
  [[ -n ${made_since:-} ]] || return 0
  find . -xdev -user 0 -newer "$made_since" -exec chown -h "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" {} + || true
  rm -f "$made_since"
  made_since=
  echo "Gave the files that this run made in $PWD back to $(id -un "$SUDO_UID" 2>/dev/null || echo "$SUDO_UID")."
}
