# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced first by the tests that start a JACK server of their own; it runs the rest
# of the test on a /dev/shm of its own.
#
# JACK lists its servers in one table in /dev/shm, eight places for the whole machine.
# A server that ends without tidying up (killed, or stopped while a client still
# hangs on) keeps its place until the machine restarts, and once the eight are taken no
# JACK server starts at all ("Too many servers already active"). On a private /dev/shm
# the test's server neither meets what others left there nor leaves anything behind:
# the whole folder goes when the test ends.
if [ -z "${ONDREL_PRIVATE_SHM:-}" ]; then
  export ONDREL_PRIVATE_SHM=1
  # Root gets a mount namespace as it is; anyone else through a user namespace.
  for how in "" "--map-root-user"; do
    # shellcheck disable=SC2086
    if unshare --mount $how sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm' 2>/dev/null; then
      # shellcheck disable=SC2086
      exec unshare --mount $how sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$0" "$@"' \
        "$0" "$@"
    fi
  done
  echo "note: no mount namespace here, so JACK shares the machine's /dev/shm"
fi
