#!/usr/bin/env python3
"""HTTP server for the engine's network tests.

Usage: http_test_server.py ROOT

Listens on 127.0.0.1 on a port the system picks and prints that port as the first line on
stdout. Serves the files under ROOT, plus paths that misbehave on purpose:

  /status/CODE          answers with that status
  /slow?seconds=S       answers 200 after S seconds
  /pause?after=N&seconds=S  promises N + 10 bytes, sends N, then nothing for S seconds
  /echo-headers         the request headers, one "name: value" line each, as sent
  /gzip?text=T          T gzip-compressed, with "Content-Encoding: gzip"
  /truncated            promises 1000 bytes, sends 10, closes the connection
  /redirect/N           redirects N times, then answers 200 "arrived"
  /bytes/N              N bytes with a Content-Length
  /unsized/N            N bytes without a length, the end marked by closing the connection
  /endless              bytes without a length and without an end, until the client hangs up
  /_requests            every earlier request, one "path accept-encoding=V user-agent=V" line each

A file "F.how" beside a served file F changes how F is answered: "500" (any status) answers
that status, "sleep S" answers after S seconds, "endless" answers as /endless does.

Exits when its stdin closes, so it never outlives the test process that started it.
"""

import gzip
import http.server
import os
import sys
import threading
import time
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def handle(self):
        # Clients that time out on purpose hang up before the answer is written.
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def send_body(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    requests = []
    requests_lock = threading.Lock()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/_requests":
            with Handler.requests_lock:
                lines = "".join(line + "\n" for line in Handler.requests)
            self.send_body(200, lines.encode())
            return
        with Handler.requests_lock:
            Handler.requests.append("%s accept-encoding=%s user-agent=%s" % (
                url.path, self.headers.get("accept-encoding", ""), self.headers.get("user-agent", "")))
        how_path = os.path.join(self.directory, url.path.lstrip("/")) + ".how"
        if os.path.isfile(how_path):
            with open(how_path) as f:
                how = f.read().split()
            if how and how[0] == "sleep":
                time.sleep(float(how[1]))
            elif how and how[0] == "endless":
                self.path = "/endless"
                url = urllib.parse.urlsplit(self.path)
            elif how and how[0].isdigit():
                self.send_body(int(how[0]), b"on purpose")
                return
        query = urllib.parse.parse_qs(url.query)
        parts = url.path.strip("/").split("/")
        head = parts[0]

        if head == "status" and len(parts) == 2:
            code = int(parts[1])
            # These statuses carry no body; one sent anyway would corrupt a reused connection.
            bodyless = code < 200 or code in (204, 304)
            self.send_body(code, b"" if bodyless else b"status %d" % code)
        elif head == "slow":
            time.sleep(float(query.get("seconds", ["1"])[0]))
            self.send_body(200, b"slow")
        elif head == "pause":
            sent = int(query.get("after", ["10"])[0])
            self.send_response(200)
            self.send_header("Content-Length", str(sent + 10))
            self.end_headers()
            self.wfile.write(b"p" * sent)
            self.wfile.flush()
            time.sleep(float(query.get("seconds", ["5"])[0]))
            self.close_connection = True
        elif head == "echo-headers":
            lines = "".join("%s: %s\n" % (k, v) for k, v in self.headers.items())
            self.send_body(200, lines.encode("latin-1"))
        elif head == "gzip":
            text = query.get("text", [""])[0].encode()
            self.send_body(200, gzip.compress(text, mtime=0),
                           [("Content-Type", "application/json"), ("Content-Encoding", "gzip")])
        elif head == "truncated":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
        elif head == "bytes" and len(parts) == 2:
            self.send_body(200, b"x" * int(parts[1]))
        elif head in ("unsized", "endless"):
            self.send_response(200)
            self.end_headers()
            self.close_connection = True
            left = int(parts[1]) if head == "unsized" else -1
            chunk = b"y" * 65536
            try:
                while left != 0:
                    n = len(chunk) if left < 0 else min(left, len(chunk))
                    self.wfile.write(chunk[:n])
                    left = left - n if left > 0 else left
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif head == "redirect" and len(parts) == 2:
            left = int(parts[1])
            if left > 0:
                self.send_body(302, b"", [("Location", "/redirect/%d" % (left - 1))])
            else:
                self.send_body(200, b"arrived")
        else:
            super().do_GET()


def main():
    root = sys.argv[1]
    handler = lambda *args, **kwargs: Handler(*args, directory=root, **kwargs)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True

    def exit_with_parent():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=exit_with_parent, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
