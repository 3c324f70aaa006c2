#!/usr/bin/env bash
# run.sh - throughput of the service's GetStatus against nginx.
#
# Starts ZarvoCallerIDService (in a temporary ZARVO_ROOT) and nginx (own
# config in a temporary folder, keep-alive off, serving a static file as
# large as the GetStatus answer body) on 127.0.0.1, then runs wrk with the
# same settings against both, side by side: 2 threads, 50 and 200
# connections, "Connection: close" on every request. Everything runs in a
# network namespace of its own with only loopback up, so no traffic can
# leave the machine and the fixed ports cannot collide with anything.
# Writes the numbers and the machine to bench/web/RESULTS.md.
#
# Environment: ZARVO_SERVICE_BIN (default build/bin/ZarvoCallerIDService,
# built as RelWithDebInfo with the simulated device library when missing),
# BENCH_SECONDS per run (default 10), BENCH_ROUNDS of nginx-then-service
# runs per connection count (default 5).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

if [[ -z "${ZARVO_BENCH_INSIDE:-}" ]]; then
  for tool in wrk nginx unshare ip curl; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/install-deps --all)"; exit 1; }
  done
  bin=${ZARVO_SERVICE_BIN:-$repo/build/bin/ZarvoCallerIDService}
  if [[ ! -x "$bin" ]]; then
    cmake -S "$repo" -B "$repo/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    # Without the simulated device beside it the service answers only
    # "initializing.", which is not the document a monitor page polls.
    cmake --build "$repo/build" --target ZarvoCallerIDService DllZarvoCaller
  fi
  export ZARVO_SERVICE_BIN=$bin ZARVO_BENCH_INSIDE=1
  exec unshare --net "$0" "$@"
fi

ip link set lo up
seconds=${BENCH_SECONDS:-10}
rounds=${BENCH_ROUNDS:-5}
service_port=13647
nginx_port=18080
path=/Orvelle/Tamsk/CallerID/GetStatus
work=$(mktemp -d /tmp/zarvo-bench.XXXXXX)
service_pid=
nginx_pid=
cleanup() {
  [[ -n "$service_pid" ]] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

wait_for_port() {
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0
    sleep 0.05
  done
  echo "run.sh: nothing answers on port $1"
  exit 1
}

# The service, with the simulated device (when built) connected with eight
# lines, so the answer carries a real status document.
mkdir -p "$work/root/var/log"
device_note="no simulated device: the status text is \"initializing.\""
control_port=18090
if [[ -e "$(dirname "$ZARVO_SERVICE_BIN")/libDllZarvoCaller.so" ]]; then
  export ZARVO_DEVICE_CONTROL=127.0.0.1:$control_port
fi
ZARVO_ROOT=$work/root "$ZARVO_SERVICE_BIN" 2>"$work/service.log" &
service_pid=$!
wait_for_port $service_port
if [[ -n "${ZARVO_DEVICE_CONTROL:-}" ]]; then
  sleep 0.5
  if "$repo/scripts/device-control" "127.0.0.1:$control_port" "connect 8 33333333 BENCH0001 FW1.0" \
    "ring 3" "callerid 3 09121234567" >/dev/null; then
    sleep 0.5
    device_note="simulated device connected with 8 lines, line 3 ringing with a number"
  fi
fi
curl -s -o "$work/status.json" "http://127.0.0.1:$service_port$path"
body_size=$(stat -c %s "$work/status.json")

# nginx with a static file of the same size.
mkdir -p "$work/nginx/html" "$work/nginx/logs"
head -c "$body_size" /dev/zero | tr '\0' 'x' >"$work/nginx/html/status.json"
# nginx's workers run as an unprivileged user: let them read the file.
chmod 755 "$work" "$work/nginx" "$work/nginx/html"
chmod 644 "$work/nginx/html/status.json"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_timeout 0;
  server {
    listen 127.0.0.1:$nginx_port backlog=4096;
    root $work/nginx/html;
    location / { default_type application/json; }
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
wait_for_port $nginx_port

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$service_pid/status"; }

# One wrk run; prints "rps p99_ms errors" where errors counts socket
# errors and non-2xx answers.
run_wrk() {
  local url=$1 connections=$2 out=$work/wrk.txt
  wrk -t2 -c"$connections" -d"${seconds}s" --latency -H 'Connection: close' "$url" >"$out"
  awk '
    /Requests\/sec/ {rps=$2}
    /^ +99%/ {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; p99=v}
    /Socket errors/ {gsub(/,/,""); for (i=1;i<=NF;i++) if ($i ~ /^[0-9]+$/) err+=$i}
    /Non-2xx/ {err+=$NF}
    END {printf "%s %.2f %d\n", rps, p99, err}' "$out"
}

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

# Per connection count: a short warm-up of both, then `rounds` pairs of
# runs, nginx and the service one after the other, so that load from
# elsewhere on the machine falls on both alike. Medians are reported.
results=()
rounds_detail=()
max_rss=$(rss_kb)
for connections in 50 200; do
  wrk -t2 -c"$connections" -d2s -H 'Connection: close' "http://127.0.0.1:$nginx_port/status.json" >/dev/null
  wrk -t2 -c"$connections" -d2s -H 'Connection: close' "http://127.0.0.1:$service_port$path" >/dev/null
  : >"$work/n.txt"
  : >"$work/s.txt"
  run_rss=0
  detail=""
  for ((round = 1; round <= rounds; round++)); do
    run_wrk "http://127.0.0.1:$nginx_port/status.json" "$connections" >>"$work/n.txt"
    ( while kill -0 "$service_pid" 2>/dev/null; do rss_kb; sleep 0.2; done ) >"$work/rss.txt" &
    sampler=$!
    run_wrk "http://127.0.0.1:$service_port$path" "$connections" >>"$work/s.txt"
    kill "$sampler" 2>/dev/null; wait "$sampler" 2>/dev/null || true
    r=$(sort -n "$work/rss.txt" | tail -1)
    (( r > run_rss )) && run_rss=$r
    detail+="$(paste -d' ' <(tail -1 "$work/n.txt") <(tail -1 "$work/s.txt") |
      awk '{printf "%.0f / %.0f req/s, p99 %.2f / %.2f ms; ", $1, $4, $2, $5}')"
  done
  (( run_rss > max_rss )) && max_rss=$run_rss
  n_rps=$(awk '{print $1}' "$work/n.txt" | median)
  n_p99=$(awk '{print $2}' "$work/n.txt" | median)
  n_err=$(awk '{s+=$3} END {print s}' "$work/n.txt")
  s_rps=$(awk '{print $1}' "$work/s.txt" | median)
  s_p99=$(awk '{print $2}' "$work/s.txt" | median)
  s_err=$(awk '{s+=$3} END {print s}' "$work/s.txt")
  results+=("$connections $n_rps $n_p99 $n_err $s_rps $s_p99 $s_err $run_rss")
  rounds_detail+=("- $connections connections (nginx / service): ${detail%; }")
done

verdict() {  # connections nginx_rps nginx_p99 nginx_err svc_rps svc_p99 svc_err rss
  awk -v nr="$2" -v np="$3" -v sr="$5" -v sp="$6" -v se="$7" -v rss="$8" 'BEGIN {
    ok = (sr >= 0.9 * nr) && (sp <= 1.5 * np) && (se == 0) && (rss < 30 * 1024)
    printf "%.2f | %.2f | %s", sr / nr, sp / np, ok ? "met" : "NOT met" }'
}

cpu=$(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)
{
  echo "# GetStatus throughput against nginx"
  echo
  echo "Last run of \`bench/web/run.sh\` ($(date -u '+%Y-%m-%d %H:%M UTC'), ${seconds} s per run, $rounds rounds, medians below)."
  echo
  echo "Machine: $cpu, $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB memory, Linux $(uname -r)."
  echo "Load average when the run ended: $(cut -d" " -f1-3 /proc/loadavg) (other work on the machine shares the cores)."
  echo "Tools: $(wrk --version 2>&1 | head -1 | cut -d' ' -f1-2), $(nginx -v 2>&1 | cut -d' ' -f3)."
  echo "Service: $ZARVO_SERVICE_BIN (sources at $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)); $device_note; answer body $body_size bytes."
  echo "nginx: 'worker_processes auto', keep-alive off, access log off, a static file of $body_size bytes."
  echo "wrk: 2 threads, \`-H 'Connection: close'\`, both servers on 127.0.0.1, in one network namespace."
  echo
  echo "Target: service requests/s at least 0.9 x nginx's, p99 at most 1.5 x nginx's, no errors, RSS under 30 MB."
  echo
  echo "| connections | nginx req/s | nginx p99 ms | nginx errors | service req/s | service p99 ms | service errors | service max RSS KB | req/s ratio | p99 ratio | target |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  for r in "${results[@]}"; do
    set -- $r
    echo "| $1 | $2 | $3 | $4 | $5 | $6 | $7 | $8 | $(verdict "$@") |"
  done
  echo
  echo "Rounds:"
  echo
  printf '%s\n' "${rounds_detail[@]}"
  echo
  echo "Service RSS at most $max_rss KB during the runs."
} >"$work/results.md"
cat "$work/results.md"
cp "$work/results.md" "$here/RESULTS.md"
