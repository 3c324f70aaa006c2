#!/usr/bin/env python3
"""soak.py - the service under long mixed load on loopback.

Starts ZarvoCallerIDService in a root of its own with the simulated device,
then for --seconds:
  - drives calls on all eight lines through the device's control channel
    (callerid, answer, hookon; --rate events a second, round robin over the
    lines, every call with a number of its own);
  - runs three upload receivers (call events, status, call history) that
    take turns at answering 200, answering 500, answering slowly, refusing
    connections and dripping their answer a byte at a time;
  - after the first --quiet-share of the run, keeps --connections REST
    clients busy on GetStatus, GetCallHistory and the page (one request per
    connection, as the service closes every connection), in processes of
    their own so that they do not slow this one's timing;
  - samples the service's RSS, open descriptors and threads every second.
At the end it checks the run and writes a JSON summary (--summary) that
bench/soak/run.sh turns into RESULTS.md. Standard library only.
"""
import argparse
import asyncio
import json
import multiprocessing
import os
import random
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

SETTINGS_KEY = r"HKLM\Software\OrvelleTamsk\ZarvoCallerID\v1"
REST_PATHS = ["/Orvelle/Tamsk/CallerID/GetStatus", "/Orvelle/Tamsk/CallerID/GetCallHistory", "/"]
# Receiver behaviours, in turn; the call-event receiver records a request
# in every one but "refuse".
PHASES = [("answer", 30), ("error500", 12), ("slow", 12), ("refuse", 12), ("drip", 12)]
SLOW_SECONDS = 8
DRIP_GAP = 0.2


def free_port():
    """A free port below the ephemeral range: a receiver that stops and
    starts listening again must not find its port taken by some client's
    outgoing connection meanwhile."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low = int(f.read().split()[0])
    except OSError:
        low = 32768
    while True:
        port = random.randint(10000, low - 1)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue


def percentile(values, p):
    if not values:
        return None
    values = sorted(values)
    k = max(0, min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1)))))
    return values[k]


# ---- receivers ---------------------------------------------------------------

class Receiver:
    """One upload receiver on a fixed port whose behaviour changes by phase."""

    def __init__(self, name, port, offset):
        self.name, self.port, self.offset = name, port, offset
        self.server = None
        self.records = []  # (monotonic time, phase, body)
        self.phase_log = []  # (monotonic time, phase)
        self.phase = None
        self.accepted = 0
        self.incomplete = 0  # connections closed before a whole request arrived

    async def run(self, until):
        # Each receiver starts its cycle at another point, so the three do not
        # misbehave all at once.
        schedule = PHASES[self.offset:] + PHASES[:self.offset]
        i = 0
        while time.monotonic() < until:
            name, seconds = schedule[i % len(schedule)]
            await self.enter(name)
            await asyncio.sleep(min(seconds, max(0, until - time.monotonic())))
            i += 1
        await self.enter("answer")

    async def enter(self, phase):
        self.phase = phase
        self.phase_log.append((time.monotonic(), phase))
        if phase == "refuse":
            if self.server:
                self.server.close()
                await self.server.wait_closed()
                self.server = None
        elif self.server is None:
            self.server = await asyncio.start_server(self.handle, "127.0.0.1", self.port,
                                                     reuse_address=True, backlog=256)

    async def handle(self, reader, writer):
        self.accepted += 1
        try:
            head = await reader.readuntil(b"\r\n\r\n")
            length = 0
            for line in head.split(b"\r\n"):
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":", 1)[1])
            body = await reader.readexactly(length) if length else b""
            phase = self.phase
            self.records.append((time.monotonic(), phase, body.decode("utf-8", "replace")))
            if phase == "error500":
                writer.write(b"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n"
                             b"Connection: close\r\n\r\nerror")
            elif phase == "slow":
                await asyncio.sleep(SLOW_SECONDS)
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
            elif phase == "drip":
                answer = b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"
                for b in answer:
                    writer.write(bytes([b]))
                    await writer.drain()
                    await asyncio.sleep(DRIP_GAP)
            else:
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
            await writer.drain()
        except (asyncio.IncompleteReadError, ConnectionError, asyncio.LimitOverrunError):
            self.incomplete += 1
        finally:
            writer.close()

    def refuse_windows(self, end):
        """(start, end) of every refuse phase."""
        out = []
        for i, (t, phase) in enumerate(self.phase_log):
            if phase == "refuse":
                nxt = self.phase_log[i + 1][0] if i + 1 < len(self.phase_log) else end
                out.append((t, nxt))
        return out


# ---- REST load (child processes) ------------------------------------------------

def rest_worker(port, connections, seconds, queue):
    async def client(stats, until, index):
        path = REST_PATHS[index % len(REST_PATHS)].encode()
        request = b"GET " + path + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        while time.monotonic() < until:
            try:
                reader, writer = await asyncio.open_connection("127.0.0.1", port)
                writer.write(request)
                await writer.drain()
                data = await asyncio.wait_for(reader.read(-1), 30)
                writer.close()
                status = data[9:12]
                if status == b"200":
                    stats["ok"] += 1
                elif status == b"503":
                    stats["503"] += 1
                else:
                    stats["failed"] += 1
                    stats["why"].setdefault("status " + status.decode("latin-1"), 0)
                    stats["why"]["status " + status.decode("latin-1")] += 1
            except Exception as e:  # a failed request, whatever the cause
                stats["failed"] += 1
                key = type(e).__name__
                stats["why"][key] = stats["why"].get(key, 0) + 1
                await asyncio.sleep(0.05)

    async def main():
        stats = {"ok": 0, "503": 0, "failed": 0, "why": {}}
        until = time.monotonic() + seconds
        await asyncio.gather(*(client(stats, until, i) for i in range(connections)))
        return stats

    queue.put(asyncio.run(main()))


# ---- device driver -----------------------------------------------------------------

class Device:
    def __init__(self, port):
        self.port = port
        self.sent = []  # (monotonic time, line, command, number)

    async def connect(self):
        for _ in range(200):
            try:
                self.reader, self.writer = await asyncio.open_connection("127.0.0.1", self.port)
                return
            except OSError:
                await asyncio.sleep(0.1)
        raise RuntimeError("the device control channel never opened")

    async def send(self, line):
        self.writer.write((line + "\n").encode())
        await self.writer.drain()
        answer = (await self.reader.readline()).decode().strip()
        if answer != "OK":
            raise RuntimeError(f"device answered {answer!r} to {line!r}")

    async def drive(self, rate, until, numbers):
        """Round robin over the eight lines: callerid, answer, hookon."""
        steps = ["callerid", "answer", "hookon"]
        state = {line: 0 for line in range(1, 9)}
        current = {}
        gap = 1.0 / rate
        next_at = time.monotonic()
        line = 0
        while True:
            line = line % 8 + 1
            step = steps[state[line]]
            if step == "callerid":
                if time.monotonic() >= until:
                    if all(s == 0 for s in state.values()):
                        return
                    continue
                number = next(numbers)
                current[line] = number
                command = f"callerid {line} {number}"
            else:
                command = f"{step} {line}"
            now = time.monotonic()
            if next_at > now:
                await asyncio.sleep(next_at - now)
            next_at += gap
            self.sent.append((time.monotonic(), line, step, current[line]))
            await self.send(command)
            state[line] = (state[line] + 1) % 3


# ---- sampling ------------------------------------------------------------------------

def sample(pid):
    status = {}
    with open(f"/proc/{pid}/status") as f:
        for row in f:
            k, _, v = row.partition(":")
            status[k] = v.strip()
    return {
        "rss_kb": int(status["VmRSS"].split()[0]),
        "threads": int(status["Threads"]),
        "fds": len(os.listdir(f"/proc/{pid}/fd")),
    }


async def sampler(pid, until, out, t0):
    while time.monotonic() < until:
        try:
            s = sample(pid)
        except FileNotFoundError:
            return
        s["t"] = round(time.monotonic() - t0, 1)
        out.append(s)
        await asyncio.sleep(1)


def history_snapshot(path):
    try:
        with open(path, "rb") as f:
            text = f.read()
    except OSError:
        return None
    if not text.strip():
        return {}
    return json.loads(text.decode("ascii"), object_pairs_hook=list)


# ---- the run ----------------------------------------------------------------------

async def run(args):
    root = tempfile.mkdtemp(prefix="zarvo-soak-")
    env = dict(os.environ, ZARVO_ROOT=root)
    for k in list(env):
        if k.startswith("ZARVO_DEVICE_"):
            del env[k]
    os.makedirs(f"{root}/var/log", exist_ok=True)
    os.makedirs(f"{root}/data", exist_ok=True)
    history_path = f"{root}/data/history.json"
    open(history_path, "w").close()
    service_port, control_port = free_port(), free_port()
    receivers = [Receiver("call events", free_port(), 0), Receiver("status", free_port(), 2),
                 Receiver("call history", free_port(), 4)]
    values = [("Port", "REG_DWORD", str(service_port)),
              ("CallHistoryFilePath", "REG_SZ", history_path),
              ("CallLogBaseURL", "REG_SZ", f"http://127.0.0.1:{receivers[0].port}"),
              ("CallLogResource", "REG_SZ", "calls"),
              ("CallLogTimeout", "REG_DWORD", "5"),
              ("StatusBaseURL", "REG_SZ", f"http://127.0.0.1:{receivers[1].port}/status"),
              ("StatusInterval", "REG_DWORD", "1"),
              ("CallHistoryBaseURL", "REG_SZ", f"http://127.0.0.1:{receivers[2].port}/history"),
              ("CallHistoryInterval", "REG_DWORD", "1")]
    for name, kind, data in values:
        subprocess.run([f"{args.bin}/zarvo-reg", "add", SETTINGS_KEY, "/v", name, "/t", kind,
                        "/d", data, "/f"], env=env, check=True, stdout=subprocess.DEVNULL)
    env["ZARVO_DEVICE_CONTROL"] = f"127.0.0.1:{control_port}"
    service = subprocess.Popen([f"{args.bin}/ZarvoCallerIDService"], env=env,
                               stdout=subprocess.DEVNULL, stderr=open(f"{root}/stderr.txt", "w"))
    t0 = time.monotonic()
    end = t0 + args.seconds
    rest_from = t0 + args.seconds * args.quiet_share
    samples, snapshots = [], []
    failures = []
    try:
        device = Device(control_port)
        await device.connect()
        for r in receivers:
            await r.enter("answer")
        await device.send("connect 8 33333333 SOAK-1 FW 1.0")
        # The monitor only consumes events in its first moments.
        await asyncio.sleep(3)

        number_base = 7_000_000_000
        numbers = (str(number_base + i) for i in range(1, 10**9))
        tasks = [asyncio.create_task(r.run(end)) for r in receivers]
        tasks.append(asyncio.create_task(sampler(service.pid, end + 10, samples, t0)))
        tasks.append(asyncio.create_task(device.drive(args.rate, end, numbers)))

        async def watch_history():
            while time.monotonic() < end + 10:
                snap = history_snapshot(history_path)
                if snap is None:
                    failures.append("the history file could not be read")
                else:
                    snapshots.append(snap)
                await asyncio.sleep(1)
        tasks.append(asyncio.create_task(watch_history()))

        await asyncio.sleep(max(0, rest_from - time.monotonic()))
        # Spawned, not forked: a forked child would hold the receivers'
        # listening sockets, and a receiver that stops listening to refuse
        # connections would go on accepting them into the child's copy.
        spawn = multiprocessing.get_context("spawn")
        queue = spawn.Queue()
        per = args.connections // args.rest_processes
        workers = [spawn.Process(
            target=rest_worker, args=(service_port, per, end - time.monotonic(), queue))
            for _ in range(args.rest_processes)]
        for w in workers:
            w.start()
        await asyncio.gather(*tasks)
        rest = {"ok": 0, "503": 0, "failed": 0, "why": {}}
        for _ in workers:
            s = await asyncio.get_running_loop().run_in_executor(None, queue.get)
            for k in ("ok", "503", "failed"):
                rest[k] += s[k]
            for k, v in s["why"].items():
                rest["why"][k] = rest["why"].get(k, 0) + v
        for w in workers:
            w.join()
    finally:
        alive = service.poll() is None
        service.send_signal(signal.SIGTERM)
        try:
            exit_code = service.wait(30)
        except subprocess.TimeoutExpired:
            service.kill()
            exit_code = "killed after 30 s"

    return evaluate(args, root, t0, end, rest_from, device, receivers, samples, snapshots,
                    history_path, rest, failures, alive, exit_code)


def evaluate(args, root, t0, end, rest_from, device, receivers, samples, snapshots,
             history_path, rest, failures, alive, exit_code):
    summary = {"seconds": args.seconds, "rate": args.rate, "connections": args.connections,
               "rest_from_s": round(rest_from - t0, 1), "rest": rest, "failures": failures,
               "service_alive_at_end": alive, "exit_code": exit_code, "root": root}
    calls = {}  # number -> line
    for t, line, step, number in device.sent:
        if step == "hookon":
            calls[number] = line
    summary["device_events_sent"] = len(device.sent)
    summary["calls_completed"] = len(calls)

    # Every completed call in the history once: across the snapshots each
    # number has one call ID, never two pairs in one snapshot, Type "In".
    seen = {}
    problems = []
    final = snapshots[-1] if snapshots else []
    for snap in snapshots + [history_snapshot(history_path) or []]:
        ids_in_snap = {}
        for call_id, entry in snap:
            e = dict(entry)
            if not e.get("EndDate"):
                continue
            num = e.get("Number")
            if num in ids_in_snap:
                problems.append(f"{num} twice in one history")
            ids_in_snap[num] = call_id
            if num in seen and seen[num] != call_id:
                problems.append(f"{num} under two call IDs")
            seen[num] = call_id
            if e.get("Type") != "In":
                problems.append(f"{num} of type {e.get('Type')}")
    missing = [n for n in calls if n not in seen]
    summary["history"] = {"calls_seen": len([n for n in calls if n in seen]),
                          "missing": len(missing), "missing_examples": missing[:5],
                          "problems": problems[:10], "problem_count": len(problems),
                          "final_entries": len(final)}

    # Call events: (number, code) received by the call-event receiver.
    received = {}
    latencies = {"quiet": [], "rest": []}
    first_arrival = {}
    for t, phase, body in receivers[0].records:
        try:
            e = json.loads(body)
        except ValueError:
            continue
        key = (e.get("Number"), e.get("Code"))
        received[key] = received.get(key, 0) + 1
        first_arrival.setdefault(key, t)
    code_of = {"callerid": "6", "answer": "12", "hookon": "10"}
    all_lat = []
    timeline = []
    sent_at = {}
    for t, line, step, number in device.sent:
        key = (number, code_of[step])
        sent_at[key] = t
        if key in first_arrival:
            lat = first_arrival[key] - t
            all_lat.append(lat)
            timeline.append((t, lat))
            latencies["rest" if t >= rest_from else "quiet"].append(lat)
    # An event counts as sent while its receiver answered unless it was sent
    # from (a refuse phase's start - the longest latency seen - 1 s) to the
    # phase's end + 1 s: the service posts it that much after the command.
    slack = (max(all_lat) if all_lat else 0) + 1
    windows = receivers[0].refuse_windows(end + 60)
    expected = [k for k, t in sent_at.items()
                if not any(a - slack <= t <= b + 1 for a, b in windows)]
    lost = [k for k in expected if received.get(k, 0) == 0]

    def phase_at(receiver, t):
        current = None
        for when, phase in receiver.phase_log:
            if when > t:
                break
            current = phase
        return current
    lost_by_phase = {}
    for k in lost:
        ph = phase_at(receivers[0], sent_at[k])
        lost_by_phase[ph] = lost_by_phase.get(ph, 0) + 1
    lost_by_code = {}
    for k in lost:
        lost_by_code[k[1]] = lost_by_code.get(k[1], 0) + 1
    duplicated = [k for k, n in received.items() if n > 1]
    summary["call_events"] = {"sent": len(sent_at), "expected": len(expected),
                              "received": sum(received.values()), "lost": len(lost),
                              "lost_examples": lost[:5], "lost_by_phase": lost_by_phase,
                              "lost_by_code": lost_by_code,
                              "lost_sent_at_s": [round(sent_at[k] - t0, 1) for k in lost[:50]],
                              "duplicated": len(duplicated),
                              "excluded_window_slack_s": round(slack, 2)}

    def lat(values):
        return {"n": len(values),
                "p50_ms": round(1000 * percentile(values, 50), 1) if values else None,
                "p99_ms": round(1000 * percentile(values, 99), 1) if values else None,
                "max_ms": round(1000 * max(values), 1) if values else None}
    summary["latency"] = {"without_rest": lat(latencies["quiet"]),
                          "with_rest": lat(latencies["rest"])}
    # p50 by 10-second slice of the run: a queue that builds up shows as a
    # climb, load that comes and goes as steps.
    slices = {}
    for (t, lat_s) in timeline:
        slices.setdefault(int((t - t0) // 10) * 10, []).append(lat_s)
    summary["latency_p50_ms_by_10s"] = {k: round(1000 * percentile(v, 50), 1)
                                        for k, v in sorted(slices.items())}
    summary["uploads"] = {r.name: {"requests": len(r.records), "accepted": r.accepted,
                                   "incomplete": r.incomplete,
                                   "by_phase": {p: sum(1 for _, ph, _ in r.records if ph == p)
                                                for p, _ in PHASES}} for r in receivers}

    # Resources: after warm-up (the first minute, or a fifth of a short run).
    warm = min(60, args.seconds / 5)
    after = [s for s in samples if s["t"] >= warm and s["t"] <= args.seconds]
    def spread(key):
        vals = [s[key] for s in after]
        if not vals:
            return None
        third = max(1, len(vals) // 3)
        return {"min": min(vals), "max": max(vals),
                "first_third_mean": round(statistics.mean(vals[:third]), 1),
                "last_third_mean": round(statistics.mean(vals[-third:]), 1)}
    summary["resources"] = {"warm_up_s": warm, "samples": len(samples),
                            "rss_kb": spread("rss_kb"), "fds": spread("fds"),
                            "threads": spread("threads")}
    summary["samples"] = samples
    return summary


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", required=True, help="folder of ZarvoCallerIDService and zarvo-reg")
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--rate", type=float, default=10, help="device events a second")
    ap.add_argument("--connections", type=int, default=200)
    ap.add_argument("--rest-processes", type=int, default=2)
    ap.add_argument("--quiet-share", type=float, default=0.25,
                    help="share of the run before the REST load starts")
    ap.add_argument("--summary", required=True)
    args = ap.parse_args()
    summary = asyncio.run(run(args))
    with open(args.summary, "w") as f:
        json.dump(summary, f, indent=1)
    short = {k: v for k, v in summary.items() if k != "samples"}
    print(json.dumps(short, indent=1))


if __name__ == "__main__":
    main()
