#!/usr/bin/python3
"""A web server for the web client's tests, on 127.0.0.1 and the port given; with a
certificate and key file after the port, it answers HTTPS.

Each path is one answer a real site can give: good JSON, plain text, slow, huge, not JSON,
a redirect loop, a missing page, a page behind a password.
"""
import base64
import http.server
import json
import ssl
import collections
import sys
import threading
import time

HUGE = 2 * 1024 * 1024 + 1
hits = collections.Counter()
hits_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, kind="text/plain; charset=utf-8", length=True, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        with hits_lock:
            hits[path] += 1
            asked = hits[path[len("/hits?"):]] if path.startswith("/hits?") else 0
        if path.startswith("/hits?"):
            # How many times a path was asked for, so a test can tell fetches happened.
            self.answer(200, f"{asked}\n".encode())
        elif path == "/json":
            body = {"current": {"temperature_2m": 21.5, "time": "2026-12-31T08:00"},
                    "list": [{"main": {"temp": -3.25}}], "city": "Besançon"}
            self.answer(200, json.dumps(body).encode(), "application/json")
        elif path == "/text":
            self.answer(200, "18,5 °C\r\nsecond line\n".encode())
        elif path.startswith("/slow"):
            time.sleep(float(path.split("=", 1)[1]) if "=" in path else 30)
            self.answer(200, b"late\n")
        elif path == "/huge":
            self.answer(200, b"x" * HUGE)
        elif path == "/huge-unsized":
            # No length announced: only the bytes as they come can tell.
            self.answer(200, b"y" * HUGE, length=False)
            self.close_connection = True
        elif path == "/exact":
            self.answer(200, b"z" * (1024 * 1024))
        elif path == "/html":
            self.answer(200, b"<html><body>Maintenance</body></html>\n", "text/html")
        elif path == "/loop":
            self.answer(302, b"", headers=[("Location", "/loop")])
        elif path == "/moved":
            self.answer(301, b"", headers=[("Location", "/json")])
        elif path == "/elsewhere":
            self.answer(302, b"", headers=[("Location", "file:///etc/passwd")])
        elif path == "/private":
            wanted = "Basic " + base64.b64encode(b"alice:s3cret").decode()
            if self.headers.get("Authorization") == wanted:
                self.answer(200, b"welcome\n")
            else:
                self.answer(401, b"no\n", headers=[("WWW-Authenticate", 'Basic realm="t"')])
        else:
            self.answer(404, b"not found\n")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


if __name__ == "__main__":
    server = Server(("127.0.0.1", int(sys.argv[1])), Handler)
    if len(sys.argv) > 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()
