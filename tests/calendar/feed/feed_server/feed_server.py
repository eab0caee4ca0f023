#!/usr/bin/env python3
"""Runs one Windows test program against loopback feed servers, then stops them.

Each run makes two fresh certificate authorities with openssl: the test program trusts the first
one inside the build's own Wine prefix only, and the second one nobody trusts. Three servers
listen on 127.0.0.1: HTTPS with a certificate of the trusted authority, HTTPS with one of the
untrusted authority, and plain HTTP. They run as threads of this script, so nothing outlives it.
Feed paths are secrets, so no request line or path is ever written anywhere.
"""
import argparse
import http.server
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

BIG = b"a"


class FeedHandler(http.server.BaseHTTPRequestHandler):
    """Answers by the last path segment; the segments before it stand for the feed's secret."""

    protocol_version = "HTTP/1.1"

    def log_message(self, *args):  # the request line carries the feed path
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if status not in (204, 304):
            self.wfile.write(body)

    def dribble(self):
        """A body announced as large and sent one byte a second: every WinHTTP read gets data in
        time, so only an overall deadline ends the download. Stops when the client hangs up."""
        self.send_response(200)
        self.send_header("Content-Length", "1000000")
        self.end_headers()
        self.wfile.flush()
        self.server.hits["dribble"] = self.server.hits.get("dribble", 0) + 1
        for _ in range(600):
            try:
                self.wfile.write(b"a")
                self.wfile.flush()
            except OSError:
                return
            time.sleep(1)

    def do_GET(self):
        case = self.path.split("?", 1)[0].rsplit("/", 1)[-1]
        ports = self.server.ports
        if case.startswith("status-"):
            self.answer(int(case[len("status-"):]), b"status")
        elif case.startswith("bytes-"):
            self.answer(200, BIG * int(case[len("bytes-"):]))
        elif case == "empty":
            self.answer(200)
        elif case == "invalid-utf8":
            self.answer(200, b"ok\xff\xfe\xc3(end")
        elif case == "headers":
            seen = "user-agent={}\naccept={}\nif-none-match={}\nif-modified-since={}\naccept-encoding={}".format(
                *(self.headers.get(name) for name in (
                    "User-Agent", "Accept", "If-None-Match", "If-Modified-Since", "Accept-Encoding")))
            self.answer(200, seen.encode())
        elif case == "validators":
            self.answer(200, b"BEGIN:VCALENDAR", [("ETag", '"v-1"'), ("Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT")])
        elif case == "busy":
            self.answer(429, b"busy", [("Retry-After", "120")])
        elif case == "redirect-http":
            self.answer(302, b"moved", [("Location", "http://localhost:{}/private/followed".format(ports["plain"]))])
        elif case == "redirect-https":
            self.answer(302, b"moved", [("Location", "https://localhost:{}/private/followed".format(ports["tls"]))])
        elif case == "followed":
            self.server.hits[self.server.name] = self.server.hits.get(self.server.name, 0) + 1
            self.answer(200, b"followed")
        elif case == "plain-followed-count":
            self.answer(200, str(self.server.hits.get("plain", 0)).encode())
        elif case == "dribble":
            self.dribble()
        elif case == "dribble-count":
            self.answer(200, str(self.server.hits.get("dribble", 0)).encode())
        else:
            self.answer(400, b"unknown case")


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):  # clients hang up on purpose (size cap)
        pass


def openssl(tool, *args):
    subprocess.run([tool, *args], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def make_authority(tool, folder, name):
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    openssl(tool, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
            "-subj", "/CN=Velmot test authority " + name,
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return key, cert


def make_server_certificate(tool, folder, authority, name):
    key, request, cert = (os.path.join(folder, name + ext) for ext in (".key", ".csr", ".pem"))
    extensions = os.path.join(folder, name + ".ext")
    with open(extensions, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
    openssl(tool, "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request, "-subj", "/CN=localhost")
    openssl(tool, "x509", "-req", "-in", request, "-CA", authority[1], "-CAkey", authority[0], "-set_serial",
            str(int.from_bytes(os.urandom(8), "big")), "-days", "2", "-extfile", extensions, "-out", cert)
    return key, cert


def start_server(name, ports, hits, certificate=None, port=0, handler=FeedHandler, server_class=QuietServer):
    server = server_class(("127.0.0.1", port), handler)
    server.name = name
    server.ports = ports
    server.hits = hits
    if certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate[1], certificate[0])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def write_der(pem_path, der_path):
    with open(pem_path) as pem, open(der_path, "wb") as der:
        der.write(ssl.PEM_cert_to_DER_cert(pem.read()))


def closed_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_program(wine_exec, program, env, timeout=600, arguments=("--gtest_brief=1",)):
    """The Windows test program's exit code; 1 when it has not finished after `timeout` s."""
    try:
        return subprocess.run([wine_exec, program, *arguments], env=env, stdin=subprocess.DEVNULL,
                              timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        print("{}: the test program did not finish within {} s".format(os.path.basename(sys.argv[0]), timeout),
              file=sys.stderr)
        return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--openssl", default="openssl")
    parser.add_argument("--wine-exec", required=True)
    parser.add_argument("program")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="velmot-feed-server-") as folder:
        trusted = make_authority(args.openssl, folder, "trusted")
        untrusted = make_authority(args.openssl, folder, "untrusted")
        trusted_der = os.path.join(folder, "trusted.der")
        write_der(trusted[1], trusted_der)

        ports, hits = {}, {}  # shared by the servers: where to redirect, who was reached
        servers = {
            "tls": start_server("tls", ports, hits, make_server_certificate(args.openssl, folder, trusted, "server")),
            "untrusted": start_server("untrusted", ports, hits, make_server_certificate(args.openssl, folder, untrusted, "stranger")),
            "plain": start_server("plain", ports, hits),
        }
        ports.update({name: server.server_address[1] for name, server in servers.items()})
        env = dict(os.environ,
                   VELMOT_FEED_TLS_PORT=str(ports["tls"]),
                   VELMOT_FEED_UNTRUSTED_PORT=str(ports["untrusted"]),
                   VELMOT_FEED_PLAIN_PORT=str(ports["plain"]),
                   VELMOT_FEED_CLOSED_PORT=str(closed_port()),
                   VELMOT_FEED_TEST_AUTHORITY=windows_path(trusted_der))
        try:
            return run_program(args.wine_exec, args.program, env)
        finally:
            for server in servers.values():
                server.shutdown()
                server.server_close()


if __name__ == "__main__":
    sys.exit(main())
