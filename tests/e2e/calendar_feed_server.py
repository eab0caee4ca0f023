#!/usr/bin/env python3
"""Runs the calendar end-to-end test program against a loopback HTTPS feed server on port 443.

velmot.exe asks port 443 only, so the server must hold it. Where the system lets a user make a
network of their own (a user and network namespace), the script runs itself in one, whose
loopback no other run shares. Elsewhere other test runs on this machine may hold the port for a
while: the server then waits, up to a few minutes, instead of failing. It serves
the files that the test program writes into a fresh folder, under a path that begins with a
token made for this run (the stand-in for a feed link's secret); any other request is answered by
closing the connection, so a stray client learns nothing. The server is a thread of this script
and stops with it, also when the script is ended by a signal. No request line or path is written.
"""
import argparse
import errno
import fcntl
import os
import secrets
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "calendar", "feed", "feed_server"))
import feed_server  # noqa: E402  the test authority, certificates and the quiet server

PORT_WAIT_SECONDS = 300


class FileFeedHandler(feed_server.FeedHandler):
    def do_GET(self):
        prefix = "/" + self.server.token + "/"
        path = self.path.split("?", 1)[0]
        name = path[len(prefix):]
        if not path.startswith(prefix) or not name or "/" in name or name.startswith("."):
            self.close_connection = True  # not ours: no answer at all
            return
        try:
            with open(os.path.join(self.server.folder, name), "rb") as f:
                body = f.read()
        except OSError:
            self.answer(404, b"not found")
            return
        self.answer(200, body, [("Content-Type", "text/calendar; charset=utf-8")])


def bind_port_443(certificate):
    deadline = time.monotonic() + PORT_WAIT_SECONDS
    announced = False
    while True:
        try:
            return feed_server.start_server("feeds", {}, {}, certificate, port=443, handler=FileFeedHandler)
        except OSError as e:
            if e.errno != errno.EADDRINUSE or time.monotonic() > deadline:
                raise
            if not announced:
                print("calendar_feed_server.py: port 443 is taken; waiting for it", file=sys.stderr, flush=True)
                announced = True
            time.sleep(1)


OWN_NETWORK = ["unshare", "--user", "--map-root-user", "--net"]


def run_in_own_network():
    """Runs this script again in a network of its own, when the system allows that."""
    if os.environ.get("VELMOT_OWN_NETWORK") == "1":
        return
    try:
        usable = subprocess.run(OWN_NETWORK + ["true"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        usable = False
    if usable:
        os.environ["VELMOT_OWN_NETWORK"] = "1"
        os.execvp(OWN_NETWORK[0], OWN_NETWORK + [sys.executable, os.path.abspath(__file__)] + sys.argv[1:])


def bring_up_loopback():
    """A new network starts with its loopback interface down."""
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sH14s", b"lo", 0, bytes(14))
        flags = struct.unpack("16sH", fcntl.ioctl(s, siocgifflags, request)[:18])[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sH14s", b"lo", flags | iff_up, bytes(14)))


def main():
    run_in_own_network()
    if os.environ.get("VELMOT_OWN_NETWORK") == "1":
        bring_up_loopback()
    parser = argparse.ArgumentParser()
    parser.add_argument("--openssl", default="openssl")
    parser.add_argument("--wine-exec", required=True)
    parser.add_argument("program")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # run the clean-up below

    with tempfile.TemporaryDirectory(prefix="velmot-calendar-e2e-") as folder:
        feeds = os.path.join(folder, "feeds")
        os.mkdir(feeds)
        authority = feed_server.make_authority(args.openssl, folder, "trusted")
        authority_der = os.path.join(folder, "trusted.der")
        feed_server.write_der(authority[1], authority_der)
        certificate = feed_server.make_server_certificate(args.openssl, folder, authority, "server")
        server = bind_port_443(certificate)
        server.folder = feeds
        server.token = "private-" + secrets.token_hex(12)
        env = dict(os.environ,
                   VELMOT_FEED_TOKEN=server.token,
                   VELMOT_FEED_FOLDER=feed_server.windows_path(feeds),
                   VELMOT_FEED_TEST_AUTHORITY=feed_server.windows_path(authority_der))
        try:
            return feed_server.run_program(args.wine_exec, args.program, env)
        finally:
            server.shutdown()
            server.server_close()


if __name__ == "__main__":
    sys.exit(main())
