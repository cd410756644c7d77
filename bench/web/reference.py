#!/usr/bin/python3
"""The obvious quick alternative to lexandor-serve, for the web benchmark.

Python's http.server (a thread per request) answering /api/search with plain SQL on the same
file: the count and one page of `SELECT connect, XX FROM table WHERE XX LIKE ? ORDER BY XX`, with
SQLite's own LIKE (which folds only ASCII letters) and the same JSON. Read-only, one connection a
thread.

    reference.py DICTIONARY PORT
"""

import http.server
import json
import sqlite3
import sys
import threading
import urllib.parse

TABLES = {"en": ("engl", "EN"), "fr": ("fren", "FR"), "de": ("germ", "DE"),
          "hu": ("hung", "HU"), "nl": ("neth", "NL"), "pl": ("pols", "PL")}
local = threading.local()


def connection():
    if not hasattr(local, "db"):
        local.db = sqlite3.connect(f"file:{DICTIONARY}?mode=ro", uri=True,
                                   check_same_thread=False)
    return local.db


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/api/search":
            return self.answer(404, {"error": "No such address"})
        q = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        table, column = TABLES.get(q.get("lang", ["en"])[0], TABLES["en"])
        text = q.get("q", [""])[0]
        pattern = "%" + text + "%" if q.get("mode", ["term"])[0] == "compound" else text + "%"
        limit = int(q.get("limit", ["50"])[0])
        offset = int(q.get("offset", ["0"])[0])
        db = connection()
        total = db.execute(f"SELECT count(*) FROM {table} WHERE {column} LIKE ?",
                           (pattern,)).fetchone()[0]
        rows = db.execute(f"SELECT connect, {column} FROM {table} WHERE {column} LIKE ? "
                          f"ORDER BY {column} LIMIT ? OFFSET ?", (pattern, limit, offset))
        self.answer(200, {"total": total,
                          "rows": [{"concept": c, "word": w} for c, w in rows]})

    def answer(self, status, body):
        data = json.dumps(body, ensure_ascii=False).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    DICTIONARY = sys.argv[1]
    http.server.ThreadingHTTPServer.request_queue_size = 256  # all clients connect at once
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), Handler)
    server.daemon_threads = True
    print(f"listening on http://127.0.0.1:{server.server_port}/", flush=True)
    server.serve_forever()
