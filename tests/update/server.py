#!/usr/bin/env python3
"""A small HTTP(S) server for the updater's tests, on 127.0.0.1 only, at a port the system picks.

Usage: server.py FOLDER [CERT KEY]
Prints the port on a line of its own once it listens.  Serves the files of FOLDER; a file
FOLDER/_rules.txt holds lines "PATH RULE" that change the answer for one path:
  404       not found
  short     a Content-Length ten bytes above the body, then the connection is closed
  nolength  no Content-Length (the connection closes after the body)
  huge      a Content-Length of 4000000000 and no body
"""
import http.server
import os
import socketserver
import ssl
import sys
import urllib.parse

folder = os.path.abspath(sys.argv[1])


def rules():
    try:
        with open(os.path.join(folder, "_rules.txt")) as f:
            return dict(line.split(None, 1) for line in f.read().split("\n") if line.strip())
    except OSError:
        return {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = urllib.parse.unquote(self.path.split("?")[0].split("#")[0]).lstrip("/")
        rule = rules().get(path, "").strip()
        full = os.path.join(folder, *path.split("/"))
        if rule == "404" or ".." in path.split("/") or not os.path.isfile(full):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(full, "rb") as f:
            body = f.read()
        self.send_response(200)
        if rule == "short":
            self.send_header("Content-Length", str(len(body) + 10))
        elif rule == "huge":
            self.send_header("Content-Length", "4000000000")
            body = b""
        elif rule != "nolength":
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 3:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
