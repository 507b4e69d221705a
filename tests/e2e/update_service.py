"""A stand-in for the vendor's update and feedback service, on loopback."""

import http.server
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.requests.append(self)
        self.send_response(200)
        self.end_headers()
        self.wfile.write(self.server.answer.encode())

    def do_POST(self):
        self.body = self.rfile.read(int(self.headers["Content-Length"]))
        self.do_GET()

    def log_message(self, *_):
        pass


class UpdateService(http.server.HTTPServer):
    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)

    def start(self, answer, tls=None):
        """Serves one answer to every request. Gives the base URL and the list of the requests."""
        self.answer, self.requests = answer, []
        if tls:
            self.socket = tls.wrap_socket(self.socket, server_side=True)
        threading.Thread(target=self.serve_forever, args=[0.01], daemon=True).start()
        return f"http{'s' if tls else ''}://127.0.0.1:{self.server_port}", self.requests
