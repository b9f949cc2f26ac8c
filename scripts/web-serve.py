#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 with the headers its threads need.

The game's wasm uses shared memory, which browsers only give to pages that are
cross-origin isolated (COOP same-origin + COEP require-corp). "/" is the game's page.
Files ending in .br (made by ./web) are sent instead of the plain ones to browsers that
accept brotli, so the download is the compressed size.
"""
import argparse
import functools
import http.server
import os
import sys

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".html": "text/html; charset=utf-8"}


class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def do_GET(self):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        if path in ("/", "/index.html"):
            path = "/towerbreaker.html"
        local = self.translate_path(path)
        ext = os.path.splitext(local)[1]
        accepts_br = "br" in self.headers.get("Accept-Encoding", "")
        if ext in TYPES and accepts_br and os.path.isfile(local + ".br"):
            return self.send_file(local + ".br", TYPES[ext], "br")
        if ext in TYPES and os.path.isfile(local):
            return self.send_file(local, TYPES[ext], None)
        self.path = path
        return super().do_GET()

    def send_file(self, file, mime, encoding):
        with open(file, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", mime)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, fmt, *args):
        if os.environ.get("TB_WEB_QUIET") != "1":
            super().log_message(fmt, *args)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("dir", help="folder of towerbreaker.html")
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--host", default="127.0.0.1")
    a = ap.parse_args()
    handler = functools.partial(Handler, directory=a.dir)
    http.server.ThreadingHTTPServer.allow_reuse_address = True
    with http.server.ThreadingHTTPServer((a.host, a.port), handler) as server:
        print(f"serving {a.dir} on http://{a.host}:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
