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
import email.utils
import errno
import fcntl
import gzip
import hashlib
import json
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
    """Answers with the file named by the last path segment, as a typical calendar host does when
    the server offers it (--offer): an ETag and a Last-Modified, 304 to a request that holds
    either, and a gzip body to a client that accepts one. Beside a feed, NAME.answer (JSON) may
    give another answer instead: {"status": 429, "headers": {"Retry-After": "120"}} for that
    status, or {"gzip_inflating_to": N} for a gzip body that inflates to N bytes. Each answer is
    logged in the folder's requests.log as "NAME STATUS encoding=E conditional=C bytes=N", with N
    the bytes sent (status line, headers, body); never the path, which holds the token."""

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
            stat = os.stat(os.path.join(self.server.folder, name))
        except OSError:
            self.logged_answer(name, 404, b"not found")
            return
        special = self.special_answer(name)
        if special is not None:
            self.logged_answer(name, *special)
            return
        headers = [("Content-Type", "text/calendar; charset=utf-8")]
        if "validators" in self.server.offer:
            etag = '"' + hashlib.sha256(body).hexdigest()[:32] + '"'
            modified = int(stat.st_mtime)
            headers += [("ETag", etag), ("Last-Modified", email.utils.formatdate(modified, usegmt=True))]
            if self.not_modified(etag, modified):
                self.logged_answer(name, 304, b"", headers)
                return
        if "gzip" in self.server.offer and self.accepts_gzip():
            headers.append(("Content-Encoding", "gzip"))
            body = self.server.gzipped(body)
        self.logged_answer(name, 200, body, headers)

    def special_answer(self, name):
        try:
            with open(os.path.join(self.server.folder, name + ".answer")) as f:
                answer = json.load(f)
        except OSError:
            return None
        if "gzip_inflating_to" in answer:
            if not self.accepts_gzip():
                return 200, b"BEGIN:VCALENDAR\r\n" + b"X" * answer["gzip_inflating_to"], []
            return 200, self.server.gzipped(b"BEGIN:VCALENDAR\r\n" + b"X" * answer["gzip_inflating_to"]), [
                ("Content-Type", "text/calendar"), ("Content-Encoding", "gzip")]
        return answer["status"], b"busy", list(answer.get("headers", {}).items())

    def accepts_gzip(self):
        codings = [c.split(";")[0].strip().lower() for c in self.headers.get("Accept-Encoding", "").split(",")]
        return "gzip" in codings

    def not_modified(self, etag, modified):
        match = self.headers.get("If-None-Match")
        if match is not None:
            return etag in [m.strip() for m in match.split(",")]
        since = self.headers.get("If-Modified-Since")
        if since is None:
            return False
        try:
            return modified <= email.utils.parsedate_to_datetime(since).timestamp()
        except (TypeError, ValueError):
            return False

    def logged_answer(self, name, status, body, headers=()):
        self.send_response(status)
        for header, value in headers:
            self.send_header(header, value)
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        sent = sum(len(line) for line in self._headers_buffer) + 2
        self.end_headers()
        if status not in (204, 304):
            self.wfile.write(body)
            sent += len(body)
        encoding = dict(headers).get("Content-Encoding", "identity")
        conditional = "yes" if "If-None-Match" in self.headers or "If-Modified-Since" in self.headers else "no"
        with self.server.log_lock, open(os.path.join(self.server.folder, "requests.log"), "a") as log:
            log.write("{} {} encoding={} conditional={} bytes={}\n".format(name, status, encoding, conditional, sent))


class FeedServer(feed_server.QuietServer):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.log_lock = threading.Lock()
        self.gzip_cache = {}

    def gzipped(self, body):
        """Compressed once per content: the server's own time is not what is measured."""
        key = hashlib.sha256(body).digest()
        with self.log_lock:
            if key not in self.gzip_cache:
                self.gzip_cache[key] = gzip.compress(body, compresslevel=6, mtime=0)
            return self.gzip_cache[key]


def bind_port_443(certificate):
    deadline = time.monotonic() + PORT_WAIT_SECONDS
    announced = False
    while True:
        try:
            return feed_server.start_server("feeds", {}, {}, certificate, port=443, handler=FileFeedHandler,
                                            server_class=FeedServer)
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
    parser.add_argument("--offer", default="validators,gzip",
                        help="what the server offers: validators, gzip, both (the default) or none")
    parser.add_argument("--timeout", type=int, default=600, help="seconds the program may run")
    parser.add_argument("program")
    parser.add_argument("arguments", nargs=argparse.REMAINDER, help="for the program, instead of --gtest_brief=1")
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
        server.offer = set(args.offer.split(",")) - {"none"}
        env = dict(os.environ,
                   VELMOT_FEED_TOKEN=server.token,
                   VELMOT_FEED_FOLDER=feed_server.windows_path(feeds),
                   VELMOT_FEED_TEST_AUTHORITY=feed_server.windows_path(authority_der))
        try:
            return feed_server.run_program(args.wine_exec, args.program, env, args.timeout,
                                           args.arguments or ("--gtest_brief=1",))
        finally:
            server.shutdown()
            server.server_close()


if __name__ == "__main__":
    sys.exit(main())
