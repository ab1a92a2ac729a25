"""Loopback servers for the download tests. Each binds 127.0.0.1 on a free port and prints that
port on its first line of standard output.

  servers.py http  DIR LOG           files of DIR; /short announces more than it sends, /empty is empty
  servers.py proxy LOG               HTTP proxy stand-in: answers every request itself
  servers.py tls   DIR CERT KEY      HTTPS server of DIR
  servers.py ftp   DIR LOG           anonymous FTP of DIR (pyftpdlib), connections logged to LOG
"""
import functools
import http.server
import sys


def log_line(path, text):
    with open(path, "a", encoding="utf-8") as f:
        f.write(text + "\n")


class FileHandler(http.server.SimpleHTTPRequestHandler):
    log_path = None

    def do_GET(self):
        if self.log_path:
            log_line(self.log_path, "%s UA=%s" % (self.path, self.headers.get("User-Agent", "")))
        if self.path == "/short":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "5000")
            self.end_headers()
            self.wfile.write(b"x" * 100)
            self.wfile.flush()
            self.close_connection = True
            return
        if self.path == "/empty":
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()

    def log_message(self, *args):
        pass


class ProxyHandler(http.server.BaseHTTPRequestHandler):
    log_path = None

    def do_GET(self):
        log_line(self.log_path, "%s UA=%s" % (self.path, self.headers.get("User-Agent", "")))
        body = ("via proxy " + self.path).encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve_http(handler, wrap=None):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    if wrap:
        server.socket = wrap(server.socket)
    print(server.server_address[1], flush=True)
    server.serve_forever()


def main():
    mode = sys.argv[1]
    if mode == "http":
        FileHandler.log_path = sys.argv[3]
        serve_http(functools.partial(FileHandler, directory=sys.argv[2]))
    elif mode == "proxy":
        ProxyHandler.log_path = sys.argv[2]
        serve_http(ProxyHandler)
    elif mode == "tls":
        import ssl
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(sys.argv[3], sys.argv[4])
        serve_http(functools.partial(FileHandler, directory=sys.argv[2]),
                   lambda s: ctx.wrap_socket(s, server_side=True))
    elif mode == "ftp":
        import logging
        from pyftpdlib.authorizers import DummyAuthorizer
        from pyftpdlib.handlers import FTPHandler
        from pyftpdlib.servers import FTPServer
        logging.basicConfig(filename=sys.argv[3], level=logging.INFO)
        auth = DummyAuthorizer()
        auth.add_anonymous(sys.argv[2])
        FTPHandler.authorizer = auth
        server = FTPServer(("127.0.0.1", 0), FTPHandler)
        print(server.socket.getsockname()[1], flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
