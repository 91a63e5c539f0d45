#!/usr/bin/env python3
"""Measures vozerore2-lobby under a load of registered hosts, on loopback only.

    tools/lobby_load.py build/vozerore2-lobby [HOSTS] [SECONDS]

Starts the lobby on 127.0.0.1, registers HOSTS hosts (default 1000) from addresses of
127.0.1.0/24 (eight a address, the lobby's cap), keeps them refreshed every 10 s as the
game does, and looks one of them up every 10 ms from 100 guest addresses. Prints the lobby's memory (resident
set) and CPU time over SECONDS (default 60).
"""
import hashlib
import os
import socket
import subprocess
import sys
import time

MAGIC = b"VzLb\x01"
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


def main():
    lobby = sys.argv[1]
    hosts = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60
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
        time.sleep(0.01)
        for sock in guests + sockets:
            try:
                while sock.recv(64):
                    pass
            except BlockingIOError:
                pass
    cpu = proc_stat(process.pid) - cpu_before
    elapsed = time.monotonic() - start
    print(f"registered {registered} of {hosts} hosts; idle {idle_rss} KiB resident, loaded {rss_kib(process.pid)} KiB;"
          f" CPU {cpu:.2f} s in {elapsed:.0f} s ({100 * cpu / elapsed:.2f} %), {lookups} lookups")
    process.terminate()
    process.wait()


if __name__ == "__main__":
    main()
