#!/usr/bin/env python3
"""Peers on loopback for load runs against the program's peer servers: hostile connections and
legitimate logins, each mode a process of its own, run side by side.

  real   --port P --version V [--count N]     N logged-in peers that send keep-alives
  held   --port P --version V --count N [--login-bytes B] [--more M] [--more-kind keepalive|bytes] [--cut C]
                                               N connections, each a login of B payload bytes followed by
                                               M bytes more (only the first C bytes of all that with --cut)
  churn  --port P --rate R [--hold S]          R new connections a second that send nothing, each closed
                                               after S seconds
  probe  --port P --version V --every S        a fresh login every S seconds; prints the time to its answer
                                               (accepted, refused with reason and port) or what happened
  stuck  --port P --version V [--every S]      one peer that logs in with a small receive buffer, then
                                               reads nothing and sends a keep-alive every S seconds;
                                               prints when the server ends it, counted from the login
  flood  --port P --version V [--rate R]       one peer that logs in, reads nothing and asks for the logo
                                               R times a second (as fast as its socket takes them with 0),
                                               with a keep-alive every 10 s; prints when the server ends it
  reader --port P --version V --every S        one peer that logs in, reads everything, and every S seconds
                                               logs in again; prints the time to each answer
  rss    --pid PID --every S                   the resident size of a process
Every mode runs --seconds s and ends with a summary line. Example, a Voice server on port 30003
that one peer uses, under 300 large logins and 3,000 connections a second:
  peer_load.py real --port 30003 --seconds 26 &
  peer_load.py held --port 30003 --count 300 --seconds 22 &
  peer_load.py churn --port 30003 --rate 3000 --seconds 20 &
  peer_load.py probe --port 30003 --seconds 18
"""
import argparse, errno, os, select, socket, struct, sys, time, collections

MAGIC = 0xA2A0

def frame(command, payload=b""):
    return struct.pack("<HhI", MAGIC, command, len(payload)) + payload

def login(version, payload_bytes=6):
    body = struct.pack("<h", version) + b"\0" * max(0, payload_bytes - 2)
    return frame(1, body)

def connect(port, blocking=True):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    if blocking:
        s.settimeout(5)
        s.connect(("127.0.0.1", port))
    else:
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
    return s

def read_frame(s, deadline):
    """The first frame, or 'closed' / 'timeout'."""
    buf = b""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return "timeout"
        r, _, _ = select.select([s], [], [], left)
        if not r:
            return "timeout"
        try:
            chunk = s.recv(65536)
        except ConnectionResetError:
            return "closed"
        if not chunk:
            return "closed"
        buf += chunk
        if len(buf) >= 8:
            magic, command, length = struct.unpack("<HhI", buf[:8])
            if len(buf) >= 8 + length:
                return (command, buf[8:8 + length])

def mode_real(a):
    peers = []
    for _ in range(a.count):
        s = connect(a.port)
        s.sendall(login(a.version))
        answer = read_frame(s, time.monotonic() + 5)
        print("real peer:", answer if isinstance(answer, str) else "command %d" % answer[0], flush=True)
        peers.append(s)
    end = time.monotonic() + a.seconds
    while time.monotonic() < end:
        for s in peers:
            try:
                s.sendall(frame(65))
                while select.select([s], [], [], 0)[0] and s.recv(65536):
                    pass
            except OSError:
                pass
        time.sleep(min(10, max(0, end - time.monotonic())))
    for s in peers:
        try:
            s.sendall(frame(4))
        except OSError:
            pass
        s.close()
    print("real: done", flush=True)

def mode_held(a):
    # What follows the login: keep-alive frames (a peer that stays once it is let in) or raw bytes.
    more = frame(65) * (a.more // 8) if a.more_kind == "keepalive" else b"\x41" * a.more
    data = login(a.version, a.login_bytes) + more
    if a.cut:
        data = data[:a.cut]  # a login cut off inside its payload
    conns = []
    for _ in range(a.count):
        s = connect(a.port, blocking=False)
        conns.append([s, 0, False])
    end = time.monotonic() + a.seconds
    sent_total = 0
    while time.monotonic() < end:
        pending = [c for c in conns if not c[2] and c[1] < len(data)]
        if not pending:
            time.sleep(0.2)
            # keep reading answers so the server's frames do not pile up
        for c in pending:
            try:
                n = c[0].send(data[c[1]:c[1] + 65536])
                c[1] += n
                sent_total += n
            except BlockingIOError:
                pass
            except OSError:
                c[2] = True
        for c in conns:
            if c[2]:
                continue
            try:
                while c[0].recv(65536):
                    pass
                c[2] = True  # orderly close by the server
            except BlockingIOError:
                pass
            except OSError:
                c[2] = True
        if pending:
            time.sleep(0.01)
    closed = sum(1 for c in conns if c[2])
    whole = sum(1 for c in conns if c[1] >= len(data))
    print("held: %d connections, %d sent everything, %d closed by the server, %d bytes sent" %
          (len(conns), whole, closed, sent_total), flush=True)
    for c in conns:
        c[0].close()

def mode_churn(a):
    q = collections.deque()
    start = time.monotonic()
    end = start + a.seconds
    opened = failed = 0
    while True:
        now = time.monotonic()
        if now >= end:
            break
        due = int((now - start) * a.rate)
        while opened + failed < due:
            try:
                q.append((now + a.hold, connect(a.port, blocking=False)))
                opened += 1
            except OSError:
                failed += 1
        while q and q[0][0] <= now:
            q.popleft()[1].close()
        time.sleep(0.001)
    for _, s in q:
        s.close()
    print("churn: %d connections in %.1f s (%.0f/s), %d failed" %
          (opened, a.seconds, opened / a.seconds, failed), flush=True)

def mode_probe(a):
    end = time.monotonic() + a.seconds
    results = []
    while time.monotonic() < end:
        t0 = time.monotonic()
        try:
            s = connect(a.port)
            s.sendall(login(a.version))
            answer = read_frame(s, t0 + 5)
        except OSError as e:
            answer = "connect failed: %s" % e
            s = None
        dt = time.monotonic() - t0
        if isinstance(answer, tuple):
            command, payload = answer
            text = {2: "accepted", 3: "refused"}.get(command, "command %d" % command)
            if command == 3 and len(payload) >= 8:
                reason, one, port = struct.unpack("<hhi", payload[:8])
                text += " reason %d port %d" % (reason, port)
            if command == 2:
                s.sendall(frame(4))
        else:
            text = answer
        results.append((dt, text))
        print("probe %.3f s %s" % (dt, text), flush=True)
        if s:
            s.close()
        time.sleep(max(0, a.every - (time.monotonic() - t0)))
    answered = [d for d, t in results if t.startswith(("accepted", "refused"))]
    print("probe: %d logins, %d answered, slowest answer %.3f s, unanswered: %s" %
          (len(results), len(answered), max(answered) if answered else 0,
           collections.Counter(t for d, t in results if not t.startswith(("accepted", "refused")))), flush=True)

def ended(s):
    """The server has ended the connection (told by its state: unread bytes would come first)."""
    state = s.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 8)[0]
    return state != 1  # TCP_ESTABLISHED

def stuck_login(a):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    s.settimeout(5)
    s.connect(("127.0.0.1", a.port))
    s.sendall(login(a.version))
    s.setblocking(False)
    return s, time.monotonic()

def mode_stuck(a):
    s, t0 = stuck_login(a)
    end = t0 + a.seconds
    next_keepalive = t0 + a.every
    while time.monotonic() < end and not ended(s):
        if time.monotonic() >= next_keepalive:
            next_keepalive += a.every
            try:
                s.send(frame(65))
            except OSError:
                break
        time.sleep(0.05)
    dt = time.monotonic() - t0
    print("stuck: %s after %.1f s" % ("ended by the server" if ended(s) else "still connected", dt), flush=True)
    s.close()

def mode_flood(a):
    s, t0 = stuck_login(a)
    request = frame(49, b"Command=RequestLogo|Size=0|\r\n")
    end = t0 + a.seconds
    next_keepalive = t0 + 10
    sent = 0
    while time.monotonic() < end and not ended(s):
        try:
            if time.monotonic() >= next_keepalive:
                next_keepalive += 10
                s.send(frame(65))
            if a.rate <= 0:
                while s.send(request) == len(request):
                    sent += 1
            elif sent < (time.monotonic() - t0) * a.rate and s.send(request) == len(request):
                sent += 1
        except BlockingIOError:
            pass
        except OSError:
            break
        time.sleep(0.01 if a.rate <= 0 else min(0.05, 1.0 / a.rate))
    dt = time.monotonic() - t0
    print("flood: %d logo requests sent, %s after %.1f s" %
          (sent, "ended by the server" if ended(s) else "still connected", dt), flush=True)
    s.close()

def mode_reader(a):
    s = connect(a.port)
    s.sendall(login(a.version))
    answer = read_frame(s, time.monotonic() + 5)
    print("reader:", answer if isinstance(answer, str) else "command %d" % answer[0], flush=True)
    s.setblocking(False)
    buf = b""
    received = 0
    times = []
    end = time.monotonic() + a.seconds
    next_ask = time.monotonic()
    next_keepalive = time.monotonic() + 10
    asked_at = None
    while time.monotonic() < end:
        now = time.monotonic()
        try:
            if asked_at is None and now >= next_ask:
                s.send(login(a.version))
                asked_at = now
                next_ask = now + a.every
            if now >= next_keepalive:
                next_keepalive += 10
                s.send(frame(65))
        except BlockingIOError:
            pass
        except OSError:
            print("reader: connection lost", flush=True)
            break
        if select.select([s], [], [], 0.02)[0]:
            try:
                chunk = s.recv(65536)
            except OSError:
                chunk = b""
            if not chunk:
                print("reader: ended by the server", flush=True)
                break
            received += len(chunk)
            buf += chunk
            while len(buf) >= 8:
                magic, command, length = struct.unpack("<HhI", buf[:8])
                if len(buf) < 8 + length:
                    break
                buf = buf[8 + length:]
                if command == 2 and asked_at is not None:
                    times.append(time.monotonic() - asked_at)
                    asked_at = None
    late = "none" if asked_at is None else "one unanswered"
    print("reader: %d answers, slowest %.3f s, %s, %d bytes read" %
          (len(times), max(times) if times else 0, late, received), flush=True)
    try:
        s.send(frame(4))
    except OSError:
        pass
    s.close()

def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0

def mode_rss(a):
    end = time.monotonic() + a.seconds
    samples = []
    while time.monotonic() < end:
        samples.append(rss_mb(a.pid))
        print("rss %.1f MB" % samples[-1], flush=True)
        time.sleep(a.every)
    print("rss: first %.1f MB, highest %.1f MB, last %.1f MB" % (samples[0], max(samples), samples[-1]), flush=True)

def main():
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=["real", "held", "churn", "probe", "rss", "stuck", "flood", "reader"])
    p.add_argument("--port", type=int, default=30003)
    p.add_argument("--version", type=int, default=100)
    p.add_argument("--count", type=int, default=1)
    p.add_argument("--login-bytes", type=int, default=65536)
    p.add_argument("--more", type=int, default=200000)
    p.add_argument("--more-kind", choices=["keepalive", "bytes"], default="keepalive")
    p.add_argument("--rate", type=float, default=3000)
    p.add_argument("--hold", type=float, default=1.0)
    p.add_argument("--cut", type=int, default=0)
    p.add_argument("--every", type=float, default=0.5)
    p.add_argument("--pid", type=int, default=0)
    p.add_argument("--seconds", type=float, default=20)
    a = p.parse_args()
    globals()["mode_" + a.mode](a)

if __name__ == "__main__":
    main()
