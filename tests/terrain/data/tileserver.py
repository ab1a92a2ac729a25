"""Loopback HTTP server for the SRTM download tests: serves the files of DIR on 127.0.0.1 at a
free port, prints that port on its first line of standard output and appends every requested
path to LOG.

  tileserver.py DIR LOG
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    log_path = None

    def do_GET(self):
        with open(self.log_path, "a", encoding="utf-8") as f:
            f.write(self.path + "\n")
        super().do_GET()

    def log_message(self, *args):
        pass


def main():
    directory, log = sys.argv[1], sys.argv[2]
    Handler.log_path = log
    handler = functools.partial(Handler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
