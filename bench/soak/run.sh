#!/usr/bin/env bash
# run.sh - the soak benchmark: ZarvoCallerIDService under mixed load on
# loopback for SOAK_SECONDS (default 600), driven by soak.py (Python 3,
# standard library only). Prints the summary and leaves the whole of it,
# samples included, in SOAK_SUMMARY (default bench/soak/last-run.json).
#
# Where the machine allows it (root, or unprivileged user namespaces), the
# run has a network namespace of its own with only loopback up; otherwise
# it runs on the machine's loopback and says so.
#
# Environment: ZARVO_BIN_DIR (default build-soak/bin, built as
# RelWithDebInfo with the simulated device and zarvo-reg when missing),
# SOAK_SECONDS, SOAK_RATE (device events a second, default 10),
# SOAK_CONNECTIONS (REST connections, default 200).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

if [[ -z "${ZARVO_SOAK_INSIDE:-}" ]]; then
  command -v python3 >/dev/null || { echo "run.sh: python3 is missing"; exit 1; }
  bin_dir=${ZARVO_BIN_DIR:-$repo/build-soak/bin}
  if [[ ! -x "$bin_dir/ZarvoCallerIDService" || ! -x "$bin_dir/zarvo-reg" ]]; then
    echo "run.sh: building the service as RelWithDebInfo in $repo/build-soak"
    cmake -S "$repo" -B "$repo/build-soak" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$repo/build-soak" --target ZarvoCallerIDService DllZarvoCaller zarvo-reg
  fi
  export ZARVO_BIN_DIR=$bin_dir ZARVO_SOAK_INSIDE=1
  if unshare --net --map-root-user true 2>/dev/null; then
    echo "run.sh: in a network namespace of its own (loopback only)"
    exec unshare --net --map-root-user "$0" "$@"
  fi
  echo "run.sh: no network namespace here; running on the machine's loopback"
fi

if ip link show lo 2>/dev/null | grep -q 'state DOWN'; then ip link set lo up; fi
# 200 client connections, each closed by the service: many sockets in
# TIME_WAIT and descriptors at once.
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
echo "run.sh: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
python3 "$here/soak.py" --bin "$ZARVO_BIN_DIR" --seconds "${SOAK_SECONDS:-600}" \
  --rate "${SOAK_RATE:-10}" --connections "${SOAK_CONNECTIONS:-200}" \
  --summary "${SOAK_SUMMARY:-$here/last-run.json}"
echo "run.sh: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
