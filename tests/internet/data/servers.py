"""Loopback servers for the download tests. Each binds 127.0.0.1 on a free port and prints that
port on its first line of standard output.

  servers.py http  DIR LOG [keepalive]
                                     files of DIR; /short announces more than it sends, /empty is empty;
                                     the hostile answers of HOSTILE below; a file F beside a file
                                     "F.fault" is answered as FAULTS below says; "keepalive" answers
                                     HTTP/1.1 and keeps connections open between requests
  servers.py proxy LOG [v6]          HTTP proxy stand-in: answers every request itself; "AUTH-HEX h"
                                     logs the bytes of a Basic Proxy-Authorization, in hex; "v6"
                                     binds ::1 instead of 127.0.0.1
  servers.py tls   DIR CERT KEY [keepalive]
                                     HTTPS server of DIR; a file F beside a file "F.trickle" is sent
                                     a byte every half second; "F.fault" as for http
  servers.py connect LOG [v6]        CONNECT proxy: every tunnel goes to 127.0.0.1 at the port asked
                                     (so names under ".invalid" reach the loopback servers); each
                                     CONNECT line is logged to LOG
  servers.py ftp   DIR LOG           anonymous FTP of DIR (pyftpdlib), connections logged to LOG
  servers.py tlsdrop DIR CERT KEY N LOG
                                     HTTPS server of DIR that closes every Nth new connection at
                                     accept, before the handshake (LOG gets DROPPED for each)
  servers.py connect-hangup LOG      a proxy that hangs up on every CONNECT without an answer;
                                     CONNECT proxies also log "AUTH user:password" when asked with
                                     credentials, and "AUTH-HEX h" with their bytes in hex
"""
import base64
import functools
import http.server
import os
import select
import socket
import sys
import time


def log_line(path, text):
    with open(path, "a", encoding="utf-8") as f:
        f.write(text + "\n")


# Hostile answers, each bounded (a client that gives up ends it with a broken pipe):
#   /trickle      announces 1000 bytes, sends 2 bytes a second
#   /endless      a body without length that never ends (64 KiB writes)
#   /steady       a body without length at about 100 KiB/s, for up to 60 s
#   /huge-length  announces 10^11 bytes, sends 64 KiB
#   /flaky...     503 on the first request for that path (query included), then a small body
#   /status/N     answers status N with an HTML page (also /status/N/anything)
#   /redirect?U   302 to the address U
#   /empty-body   (and anything under it) 200 with an empty body
#   /hangup       (and anything under it) closes the connection without an answer
#   /silent       (and anything under it) reads the request and never answers (90 s at most)
#   /not-http     a line that is no HTTP status line, then closes
#   /bad-length   429 with a Retry-After and a Content-Length that is no number, then closes
#   /huge-body    (and anything under it) 100 MB without a length; the bytes it got written go to
#                 big-sent.txt in the served folder once the client stops taking them
HOSTILE_SEEN = set()


def hostile(handler):
    path = handler.path
    def head(code, length=None, extra=()):
        handler.send_response(code)
        handler.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            handler.send_header("Content-Length", str(length))
        for k, v in extra:
            handler.send_header(k, v)
        handler.end_headers()
    try:
        if path == "/trickle":
            head(200, 1000)
            for _ in range(1000):
                handler.wfile.write(b"t")
                handler.wfile.flush()
                time.sleep(0.5)
        elif path == "/endless":
            handler.close_connection = True
            head(200)
            chunk = b"e" * 65536
            for _ in range(200000):
                handler.wfile.write(chunk)
        elif path == "/steady":
            handler.close_connection = True
            head(200)
            for _ in range(6000):
                handler.wfile.write(b"s" * 1024)
                handler.wfile.flush()
                time.sleep(0.01)
        elif path == "/huge-length":
            head(200, 10 ** 11)
            handler.wfile.write(b"h" * 65536)
            handler.close_connection = True
        elif path.startswith("/flaky"):
            if path not in HOSTILE_SEEN:
                HOSTILE_SEEN.add(path)
                body = b"<html>busy</html>"
                head(503, len(body))
            else:
                body = b"fine after 503"
                head(200, len(body))
            handler.wfile.write(body)
        elif path.startswith("/status/"):
            body = b"<html>status</html>"
            head(int(path[8:].split("/")[0].split("?")[0]), len(body))
            handler.wfile.write(body)
        elif path.startswith("/empty-body"):
            head(200, 0)
        elif path.startswith("/hangup"):
            handler.close_connection = True
            handler.connection.shutdown(socket.SHUT_RDWR)
        elif path.startswith("/silent"):
            handler.close_connection = True
            # Until the client gives up (its end readable: closed) or 90 s passed.
            deadline = time.time() + 90
            while time.time() < deadline:
                ready, _, _ = select.select([handler.connection], [], [], 0.5)
                if ready:
                    break
        elif path.startswith("/huge-body"):
            handler.close_connection = True
            head(200)
            sent = 0
            # Writes smaller than any client's cap: the client can only stop taking the answer
            # after some whole writes went through, so the count is never 0 for a client that
            # read and then hung up (one big TLS write cut short counted nothing).
            chunk = b"b" * 1024
            try:
                while sent < 100 * 1000 * 1000:
                    handler.wfile.write(chunk)
                    handler.wfile.flush()
                    sent += len(chunk)
            finally:
                folder = getattr(handler, "directory", None)
                if folder:
                    with open(os.path.join(folder, "big-sent.txt"), "w") as f:
                        f.write(str(sent))
        elif path == "/not-http":
            handler.close_connection = True
            handler.wfile.write(b"garbage line\r\n\r\n")
            handler.wfile.flush()
        elif path == "/bad-length":
            handler.close_connection = True
            handler.wfile.write(b"HTTP/1.1 429 Too Many\r\nRetry-After: 1\r\nContent-Length: abc\r\n\r\n")
            handler.wfile.flush()
        elif path == "/loop":
            head(302, 0, [("Location", "/loop")])
        elif path.startswith("/redirect?"):
            head(302, 0, [("Location", path[10:])])
        else:
            return False
    except OSError:  # a broken pipe, a reset, a TLS end cut short
        handler.close_connection = True
    return True


# Faults of a served file F, named by the words of "F.fault":
#   429 | 500 | 503 ...  answers that status (a small HTML body)
#   retry=N              with "Retry-After: N"
#   once                 only on the first request for the path, the file itself afterwards
#   cut                  announces the file's length, sends half of it and closes
#   stall                announces the file's length, sends half of it, then nothing until the
#                        client gives up (90 s at most)
#   hangup               closes without answering
#   html                 answers 200 with an HTML page in place of the file
#   redirect=U           answers 302 to the address U
FAULT_SEEN = set()


def fault(handler, local):
    try:
        with open(local + ".fault", encoding="utf-8") as f:
            words = f.read().split()
    except OSError:
        return False
    if "once" in words:
        if handler.path in FAULT_SEEN:
            return False
        FAULT_SEEN.add(handler.path)
    with open(local, "rb") as f:
        data = f.read()
    try:
        if "hangup" in words:
            handler.close_connection = True
            handler.connection.shutdown(socket.SHUT_RDWR)
        elif "cut" in words or "stall" in words:
            handler.close_connection = True
            handler.send_response(200)
            handler.send_header("Content-Length", str(len(data)))
            handler.end_headers()
            handler.wfile.write(data[:len(data) // 2])
            handler.wfile.flush()
            if "stall" in words:
                deadline = time.time() + 90
                while time.time() < deadline:
                    ready, _, _ = select.select([handler.connection], [], [], 0.5)
                    if ready:
                        break
        elif "html" in words:
            body = b"<html><body>Acesso negado</body></html>"
            handler.send_response(200)
            handler.send_header("Content-Type", "text/html")
            handler.send_header("Content-Length", str(len(body)))
            handler.end_headers()
            handler.wfile.write(body)
        elif any(w.startswith("redirect=") for w in words):
            target = next(w[9:] for w in words if w.startswith("redirect="))
            handler.send_response(302)
            handler.send_header("Location", target)
            handler.send_header("Content-Length", "0")
            handler.end_headers()
        else:
            code = next(int(w) for w in words if w.isdigit())
            body = b"<html>busy</html>"
            handler.send_response(code)
            handler.send_header("Content-Type", "text/html")
            handler.send_header("Content-Length", str(len(body)))
            for w in words:
                if w.startswith("retry="):
                    handler.send_header("Retry-After", w[6:])
            handler.end_headers()
            handler.wfile.write(body)
    except OSError:
        handler.close_connection = True
    return True


class FileHandler(http.server.SimpleHTTPRequestHandler):
    log_path = None

    def do_GET(self):
        if self.log_path:
            log_line(self.log_path, "%s UA=%s" % (self.path, self.headers.get("User-Agent", "")))
        if hostile(self):
            return
        if self.path == "/short":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "5000")
            self.end_headers()
            self.wfile.write(b"x" * 100)
            self.wfile.flush()
            self.close_connection = True
            return
        local = self.translate_path(self.path)
        if os.path.isfile(local) and os.path.isfile(local + ".fault") and fault(self, local):
            return
        if os.path.isfile(local) and os.path.isfile(local + ".trickle"):
            with open(local, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                for i in range(len(data)):
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                    time.sleep(0.5)
            except (BrokenPipeError, ConnectionResetError):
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


def log_auth_bytes(handler):
    auth = handler.headers.get("Proxy-Authorization", "")
    if auth.startswith("Basic "):
        log_line(handler.log_path, "AUTH-HEX " + base64.b64decode(auth[6:]).hex())


class ProxyHandler(http.server.BaseHTTPRequestHandler):
    log_path = None

    def do_GET(self):
        log_line(self.log_path, "%s UA=%s" % (self.path, self.headers.get("User-Agent", "")))
        log_auth_bytes(self)
        body = ("via proxy " + self.path).encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class ConnectHandler(http.server.BaseHTTPRequestHandler):
    log_path = None

    def do_CONNECT(self):
        log_line(self.log_path, "CONNECT " + self.path)
        auth = self.headers.get("Proxy-Authorization", "")
        if auth.startswith("Basic "):
            log_line(self.log_path, "AUTH " + base64.b64decode(auth[6:]).decode("utf-8", "replace"))
        log_auth_bytes(self)
        try:
            port = int(self.path.rsplit(":", 1)[1])
            upstream = socket.create_connection(("127.0.0.1", port), timeout=10)
        except (ValueError, IndexError, OSError):
            self.send_error(502)
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        sockets = [self.connection, upstream]
        try:
            while True:
                ready, _, _ = select.select(sockets, [], [], 30)
                if not ready:
                    break
                for s in ready:
                    data = s.recv(65536)
                    if not data:
                        return
                    (upstream if s is self.connection else self.connection).sendall(data)
        except OSError:
            pass
        finally:
            upstream.close()
            self.close_connection = True

    def log_message(self, *args):
        pass


class HangupConnectHandler(http.server.BaseHTTPRequestHandler):
    """A proxy that reads the request for a tunnel and hangs up without an answer."""
    log_path = None

    def do_CONNECT(self):
        log_line(self.log_path, "CONNECT " + self.path)
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def log_message(self, *args):
        pass


class ThreadingHTTPServer6(http.server.ThreadingHTTPServer):
    address_family = socket.AF_INET6


def serve_http(handler, wrap=None, v6=False):
    server = (ThreadingHTTPServer6(("::1", 0), handler) if v6
              else http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler))
    if wrap:
        server.socket = wrap(server.socket)
    print(server.server_address[1], flush=True)
    server.serve_forever()


def main():
    mode = sys.argv[1]
    if sys.argv[-1] == "keepalive":
        FileHandler.protocol_version = "HTTP/1.1"
    if mode == "http":
        FileHandler.log_path = sys.argv[3]
        serve_http(functools.partial(FileHandler, directory=sys.argv[2]))
    elif mode == "proxy":
        ProxyHandler.log_path = sys.argv[2]
        serve_http(ProxyHandler, v6=sys.argv[-1] == "v6")
    elif mode == "connect":
        ConnectHandler.log_path = sys.argv[2]
        serve_http(ConnectHandler, v6=sys.argv[-1] == "v6")
    elif mode == "tls":
        import ssl
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(sys.argv[3], sys.argv[4])
        serve_http(functools.partial(FileHandler, directory=sys.argv[2]),
                   lambda s: ctx.wrap_socket(s, server_side=True))
    elif mode == "tlsdrop":
        # TLS file server at its connection limit: every Nth new connection is closed at accept,
        # before the handshake.
        import ssl
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(sys.argv[3], sys.argv[4])
        every = int(sys.argv[5])
        FileHandler.log_path = sys.argv[6]

        class Dropping(http.server.ThreadingHTTPServer):
            accepted = 0

            def get_request(self):
                while True:
                    sock, addr = self.socket.accept()
                    Dropping.accepted += 1
                    if Dropping.accepted % every == 0:
                        log_line(FileHandler.log_path, "DROPPED")
                        sock.close()
                        continue
                    return ctx.wrap_socket(sock, server_side=True), addr

        server = Dropping(("127.0.0.1", 0), functools.partial(FileHandler, directory=sys.argv[2]))
        print(server.server_address[1], flush=True)
        server.serve_forever()
    elif mode == "connect-hangup":
        HangupConnectHandler.log_path = sys.argv[2]
        serve_http(HangupConnectHandler)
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
