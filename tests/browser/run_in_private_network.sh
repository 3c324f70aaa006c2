#!/usr/bin/env bash
# run_in_private_network.sh - runs a command in a network namespace of its
# own with only loopback up.
#
# The browser test starts the service, which listens on every address, and
# a browser; in a namespace of their own their traffic cannot leave the
# machine and the fixed ports cannot collide with anything else running.
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "usage: $0 command [args...]" >&2
  exit 2
fi
userns=()
[[ $(id -u) -ne 0 ]] && userns=(--map-root-user)
exec unshare --net "${userns[@]}" -- bash -c 'ip link set lo up && exec "$@"' run "$@"
