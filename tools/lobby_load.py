#!/usr/bin/env python3
"""Measures vozerore2-lobby under a load of registered hosts, on loopback only.

    tools/lobby_load.py build/vozerore2-lobby [HOSTS] [SECONDS] [RELAYS]

Starts the lobby on 127.0.0.1, registers HOSTS hosts (default 1000) from addresses of
127.0.1.0/24 (eight a address, the lobby's cap), keeps them refreshed every 10 s as the
game does, and looks one of them up every 10 ms from 100 guest addresses. With RELAYS
(default 0), that many peers are relayed too, ten to a host (its guest, eight watchers
and a spare), each relay on its own port carrying what a match does: a 60-byte datagram
every 50 ms each way. Prints the lobby's memory (resident set) and CPU time over SECONDS
(default 60), and what the relays delivered.
"""
import hashlib
import os
import socket
import subprocess
import sys
import time

MAGIC = b"VzLb\x02"
PORT = 34718


def tag(index):
    return hashlib.blake2b(str(index).encode(), digest_size=16).digest()


def message(kind, index):
    return MAGIC + bytes([kind]) + tag(index)


def proc_stat(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


GAME = bytes(60)


def answers(sock, kind, count, seconds=2.0):
    """The lobby's messages of one kind that reach `sock` within `seconds`."""
    found = []
    until = time.monotonic() + seconds
    while len(found) < count and time.monotonic() < until:
        try:
            data = sock.recv(2048)
            if data[:5] == MAGIC and data[5] == kind:
                found.append(data)
        except BlockingIOError:
            time.sleep(0.005)
    return found


def make_relays(hosts, count, target):
    """`count` relayed peers, ten to a host, each side bound to its relay's port:
    (host socket, peer socket, relay port) of each."""
    relays = []
    for index in range(count):
        host = hosts[index // 10]
        peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        peer.bind((f"127.0.{10 + index // 250}.{1 + index % 250}", 0))
        peer.setblocking(False)
        peer.sendto(MAGIC + bytes([6]) + tag(index // 10), target)
        ready = answers(peer, 7, 1)
        told = answers(host, 7, 1)
        if not ready or not told:
            continue
        port = int.from_bytes(ready[0][18:20], "big")
        host_port = int.from_bytes(told[0][18:20], "big")
        if port != host_port:
            continue
        host.sendto(MAGIC + bytes([11]) + told[0][20:36], ("127.0.0.1", port))
        peer.sendto(MAGIC + bytes([11]) + ready[0][20:36], ("127.0.0.1", port))
        if answers(peer, 12, 1) and answers(host, 12, 1):
            relays.append((host, peer, port))
    return relays


def main():
    lobby = sys.argv[1]
    hosts = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60
    relay_count = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    process = subprocess.Popen([lobby, "--address", "127.0.0.1", "--port", str(PORT)], stderr=subprocess.PIPE)
    process.stderr.readline()
    idle_rss = rss_kib(process.pid)
    target = ("127.0.0.1", PORT)
    sockets = []
    for index in range(hosts):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind((f"127.0.{1 + index // 8 // 250}.{1 + (index // 8) % 250}", 0))
        sock.setblocking(False)
        sockets.append(sock)
    # As the game does: again after a second until the lobby has answered.
    waiting = set(range(hosts))
    for attempt in range(5):
        for index in waiting:
            sockets[index].sendto(message(1, index), target)
        time.sleep(1)
        for index in list(waiting):
            try:
                if sockets[index].recv(64)[5] == 2:
                    waiting.discard(index)
            except BlockingIOError:
                pass
    registered = hosts - len(waiting)
    guests = []
    for index in range(100):
        guest = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        guest.bind((f"127.0.9.{1 + index}", 0))
        guest.setblocking(False)
        guests.append(guest)
    relays = make_relays(sockets, relay_count, target)
    delivered = 0
    next_traffic = time.monotonic()
    cpu_before = proc_stat(process.pid)
    start = time.monotonic()
    next_refresh = start + 10
    lookups = 0
    while time.monotonic() - start < seconds:
        if time.monotonic() >= next_refresh:
            for index, sock in enumerate(sockets):
                sock.sendto(message(1, index), target)
            next_refresh += 10
        guests[lookups % len(guests)].sendto(message(3, lookups % hosts), target)
        lookups += 1
        if time.monotonic() >= next_traffic:
            for host, peer, port in relays:
                peer.sendto(GAME, ("127.0.0.1", port))
                host.sendto(GAME, ("127.0.0.1", port))
            next_traffic += 0.05
        time.sleep(0.01)
        for sock in guests + sockets + [peer for _, peer, _ in relays]:
            try:
                while True:
                    if sock.recv(2048) == GAME:
                        delivered += 1
            except BlockingIOError:
                pass
    cpu = proc_stat(process.pid) - cpu_before
    elapsed = time.monotonic() - start
    print(f"registered {registered} of {hosts} hosts; idle {idle_rss} KiB resident, loaded {rss_kib(process.pid)} KiB;"
          f" CPU {cpu:.2f} s in {elapsed:.0f} s ({100 * cpu / elapsed:.2f} %), {lookups} lookups")
    if relays:
        print(f"{len(relays)} of {relay_count} relays bound; {delivered} datagrams delivered through them"
              f" ({delivered / elapsed / len(relays):.1f} a second per relay, both ways)")
    process.terminate()
    process.wait()


if __name__ == "__main__":
    main()
