"""The web server, the status answers and the About area."""

import base64
import datetime
import contextlib
import re
import socket
import ssl
import time

import pytest

from hub_process import TIMEOUT, wait_until
from web_client import FROM_PAGE, checklist, get, post

JSON = {"Content-Type": "application/json"}


def test_health_follows_the_certificates_to_the_moment_they_end(start_hub, authority, tmp_path):
    lasting = 8  # seconds
    identity = authority.issue("hub", days=lasting / 86400)
    identity.install_as_hub(tmp_path / "certs")
    hub = start_hub()
    hub.wait_for(r"\[OK\] BACnet/SC: listening")
    assert get(hub, "/health").status == 200  # the checked certificates are kept for some seconds
    ends = identity.certificate.not_valid_after.replace(tzinfo=datetime.timezone.utc).timestamp()
    time.sleep(max(0, ends - time.time()) + 0.5)
    health = get(hub, "/health")
    assert (health.status, health.json["status"]) == (503, "degraded")
    assert "expired" in health.json["problem"]


def test_a_hub_without_certificates_says_what_is_wrong(start_hub):
    hub = start_hub("--device-name", 'A "hub"')
    health = get(hub, "/health")
    assert (health.status, health.json["status"], health.json["sc_hub_function_listening"]) == (503, "degraded", False)
    assert get(hub, "/metrics").json["sc_hub_connections_max"] == 4

    status = get(hub, "/api/status?ignored").json
    ids = ["certificates", "chain", "expiry", "listening", "connections", "clock", "dcc-password"]
    assert [item["id"] for item in status["checks"]] == ids
    # The chain, expiry and listening rows fail or warn only for the missing files, and count under that cause.
    assert status["summary"] == {"pass": 2, "warn": 1, "fail": 1, "following": 3}
    assert {item["id"]: item["followsFrom"] for item in status["checks"] if item["followsFrom"]} == {
        "chain": "certificates",
        "expiry": "certificates",
        "listening": "certificates",
    }
    assert [len(status[rows]) for rows in ["system", "traffic", "tiles"]] == [11, 6, 5]
    assert (status["healthy"], status["hubCertificateOk"], status["update"]["state"]) == (False, False, "off")

    about = {row["key"]: row["value"] for row in get(hub, "/api/about").json["rows"]}
    assert about["device"] == 'A "hub" (instance 389022)'
    assert re.fullmatch(r".+, Linux kernel .+ \(.+\)", about["os"]) and re.search(r"\(linux/\w+\)$", about["build"])
    assert "\nHealth checklist: certificates=fail chain=fail" in get(hub, "/api/feedback/info").json["diagnostics"]


def test_every_entrance_gives_the_whole_page(start_hub):
    hub = start_hub()
    for path in ["/", "/setup", "/setup/", "/about", "/about/"]:
        page = get(hub, path)
        assert (page.status, page.headers["cache-control"]) == (200, "no-store")
        assert page.headers["content-security-policy"].startswith("default-src 'none'; script-src 'self';")
        assert "<!--@" not in page.text
        ids = re.findall(r' id="([^"]+)"', page.text)
        assert len(ids) == len(set(ids)) and {"checks", "certfirst", "versionbtn"} <= set(ids)

    stylesheet = re.search(r'href="(/assets/[\d.]+-[0-9a-f]{8}/vornholt\.css)"', page.text)[1]
    assert get(hub, stylesheet).headers["cache-control"] == "public, max-age=31536000, immutable"


def test_each_request_finds_its_route(start_hub):
    hub = start_hub()
    for script in ["/shell.js", "/status.js", "/setup.js", "/about.js"]:
        answer = get(hub, script)
        assert answer.body and answer.headers["content-type"] == "text/javascript; charset=utf-8"
    manual = get(hub, "/manual.pdf")
    assert manual.body.startswith(b"%PDF") and manual.headers["content-type"] == "application/pdf"
    assert get(hub, "/feedback").headers["location"] == "/about#feedback"

    cases = [
        (get(hub, "/api/about/document?name=licences"), 200, "Lucide"),
        (get(hub, "/api/about/document?name=changelog"), 200, f"## [{get(hub, '/health').json['version']}] - "),
        (get(hub, "/api/about/document?name=terms"), 200, "# Terms"),
        (get(hub, "/api/about/document?name=Changelog"), 404, "no such document"),
        (get(hub, "/assets/1.0-00000000/vornholt.css"), 404, "not found.\n"),
        (get(hub, "/setupx"), 404, "not found.\n"),
        (post(hub, "/status.js"), 404, "not found.\n"),
        (post(hub, "/about"), 405, "use GET"),
        (get(hub, "/api/inspect"), 404, "unknown API path /api/inspect"),
        (get(hub, "/api/feedback"), 404, "unknown feedback API path /api/feedback"),
        (get(hub, "/api/feedback/status?id=1"), 404, "no such message"),
        (post(hub, "/api/feedback", b"{}", FROM_PAGE | JSON), 503, "feedback can't be sent"),
        (post(hub, "/api/updates/check", b"{}", FROM_PAGE | JSON), 409, "turned off"),
        (post(hub, "/api/feedback", headers={"Content-Length": "16385"}), 413, "limit 16384 bytes"),
        (post(hub, "/api/inspect/", headers={"Content-Length": "4097"}), 413, "limit 4096 bytes"),
        (post(hub, "/api/inspect", bytes(4259840), FROM_PAGE), 200, "detected"),
    ]
    for answer, status, words in cases:
        assert answer.status == status and words in answer.text, answer
    # Ordinary requests are no fault of the library's to tell.
    assert "[ERROR] lws" not in hub.output


def test_only_the_hubs_own_names_are_served(start_hub):
    hub = start_hub("--cert-hub-uri", "wss://hub.example:4443/")
    assert get(hub, "/api/report", {"Host": "hub.example:8080"}).status == 200
    assert get(hub, "/api/report", {"Host": "evil.example"}).status == 403
    hub.wait_for(r'\[WARNING\] HTTP: REFUSED a request from 127\.0\.0\.1 with Host "evil\.example"')


@pytest.mark.parametrize(
    "arguments, hint",
    [
        (["--http-bind", "192.0.2.77"], r'\("192\.0\.2\.77" is not an address of this computer\)'),
        (["--http-tls"], r"\(the HTTPS certificate or key could not be loaded\)"),
        (["--http-tls", "--http-tls-cert", "/dev/zero"], r"\(the HTTPS certificate or key could not be loaded\)"),
    ],
)
def test_the_hub_runs_on_when_its_server_cannot_start(start_hub, arguments, hint):
    hub = start_hub(*arguments)
    hub.wait_for(rf"\[ERROR\] HTTP server: failed to start on .*{hint}")
    hub.wait_for("the web page is not available this run")
    with pytest.raises(ConnectionRefusedError):
        get(hub, "/health")


def test_a_console_gets_the_status_page_opened(start_hub, tmp_path):
    hub = start_hub("--http-bind", "0.0.0.0", terminal=True)
    hub.wait_for(rf"status page: http://127\.0\.0\.1:{hub.http_port}/ ")
    hub.wait_for("opened the status page in your web browser")
    hub.stop()
    opened = tmp_path / "opened-in-browser"
    wait_until(opened.exists)
    opened.unlink()

    # A login over SSH has a console but no desktop to show a browser on.
    hub = start_hub("--http-bind", "0.0.0.0", terminal=True, env={"DISPLAY": ""})
    url = rf"http://127\.0\.0\.1:{hub.http_port}/"
    hub.wait_for(rf"did not open a web browser \(this session has no desktop: .*\); open {url} yourself")
    assert "opened the status page" not in hub.output and not opened.exists()


@pytest.mark.parametrize("length", [b"0", b"3", b"-1", b"x", b"9" * 40])
def test_a_body_that_belies_its_length_does_not_stall_the_hub(start_hub, length):
    hub = start_hub()
    for start in [b"GET /api/status", b"POST /api/inspect", b"POST /certs/csr"]:
        with socket.create_connection(("127.0.0.1", hub.http_port), TIMEOUT) as client:
            client.sendall(start + b" HTTP/1.1\r\nContent-Length: " + length + b"\r\n\r\n" + b"GET / HTTP/1.1\r\n\r\n" * 500)
            assert client.recv(4096).startswith(b"HTTP/1.1 ")
            assert get(hub, "/metrics").status == 200


def _web_tls(authority, scheme):
    """What a client of the web port trusts when the hub serves HTTPS; None over plain HTTP."""
    if scheme == "http":
        return None
    tls = ssl.create_default_context(cadata=authority.certificate_pem.decode())
    tls.check_hostname = False
    return tls


def _web_client(hub, tls, timeout):
    client = socket.create_connection(("127.0.0.1", hub.http_port), timeout)
    return tls.wrap_socket(client) if tls else client


@pytest.mark.parametrize("scheme", ["http", "https"])
def test_every_head_gets_its_answer_at_once(start_hub, authority, hub_identity, scheme):
    hub = start_hub(*(["--http-tls"] if scheme == "https" else []), config="http-upload-token = t0ken-t0ken-t0ken\n")
    tls = _web_tls(authority, scheme)
    host = b"Host: 127.0.0.1\r\n"
    metrics = b"GET /metrics HTTP/1.1\r\n"
    refused = {400: "bad request: {} (RFC 9112).\n", 431: "request header fields too large: {} (RFC 6585).\n"}
    too_long = refused[431].format("the request head is longer than 4096 octets")
    cookie = b"Cookie: " + b"c" * 2500 + b"\r\n"
    upgrade = b"Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
    upload = b"POST /certs/operational HTTP/1.1\r\n" + host + b"Authorization: Bearer t0ken-t0ken-t0ken\r\n"
    for head, status, words in [
        # The library's reader of header names stalled on one that begins a name it knows.
        (metrics + host + b"X-A: 1\r\nHo: 2\r\nContent-Typ: 3\r\nGet: 4\r\nPut: 5\r\n", 200, '"sc_hub_connections_max":4'),
        (b"\r\n" + metrics + host, 200, "sc_hub_connections_max"),
        (b"\r\n\n\r\n" + metrics + host, 200, "sc_hub_connections_max"),
        (b"GET HTTP://127.0.0.1:%d/metrics HTTP/1.1\r\nHost: elsewhere.example\r\n" % hub.http_port, 200,
         "sc_hub_connections_max"),
        (b"GET http://127.0.0.1:%d HTTP/1.1\r\n" % hub.http_port, 200, "</html>"),
        (b"GET http://evil.example/metrics HTTP/1.1\r\n" + host, 403, "doesn't name this hub"),
        (b"get /metrics HTTP/1.1\r\n" + host, 501, "(method names are case-sensitive) (RFC 9110).\n"),
        (b"GET http://user@127.0.0.1/metrics HTTP/1.1\r\n" + host, 400, "authority is empty or holds user"),
        (b"GET /metrics HTTP/2.0\r\n" + host, 505, "the server speaks HTTP/1.1 (RFC 9110).\n"),
        (b"GET /metrics http/1.1\r\n" + host, 400, "the request line's HTTP version is malformed"),
        (b"GET metrics HTTP/1.1\r\n" + host, 400, "the request target is neither a path nor an absolute URI"),
        (metrics + host + b"X-B: a\0b\r\n", 400, refused[400].format("a header field holds a NUL or a bare CR")),
        (metrics + host + b"X-B: a\rb\r\n", 400, refused[400].format("a header field holds a NUL or a bare CR")),
        (metrics + host + b"X-B: " + b"a" * 8192 + b"\r\n", 431, too_long),
        (metrics + host + b"X-B: " + b"a" * 16384 + b"\r\n", 431, too_long),
        (metrics + host + b"Accept: */*\r\n" * 100, 431, "more header fields than the server keeps"),
        # A fault that spans the first 2,048 octets.
        (metrics + host + b"X-B: " + b"a" * 1990 + b"\r\nX-" + b"c" * 100 + b"\r\n", 400, "a header line has no colon"),
        (b"GET /health HTTP/1.1\r\n", 400, refused[400].format("an HTTP/1.1 request must carry a Host header")),
        (b"GET /health HTTP/1.1\r\n" + host + host, 400, "the request carries more than one Host header"),
        (b"POST /api/inspect HTTP/1.1\r\n" + host + b"Content-Length: 2\r\nContent-Length: 3\r\n", 400,
         "the request's Content-Length values differ"),
        (b"GET /health HTTP/1.1\r\n" + host + b"Foo: a\r\n b\r\n", 400, "a header line is folded (obs-fold)"),
        (b"GET /health HTTP/1.1\r\nHost : 127.0.0.1\r\n", 400, "a header name is followed by whitespace before"),
        # RFC 9110 7.8: an upgrade is ignored, as what curl --http2 offers; a WebSocket handshake needs its key.
        (metrics + host + b"Connection: Upgrade, HTTP2-Settings\r\nUpgrade: h2c\r\nHTTP2-Settings: AAMAAABkAAQCAAAAAAIAAAAA\r\n",
         200, "sc_hub_connections_max"),
        (metrics + host + upgrade + b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n", 200, "sc_hub_connections_max"),
        (metrics + host + upgrade, 400, "the WebSocket upgrade has no Sec-WebSocket-Key (RFC 6455).\n"),
        # Heads that the screen changes beyond their first 2,048 octets.
        (metrics + host + cookie + b"X-A: 1\r\n", 200, "sc_hub_connections_max"),
        (b"GET http://127.0.0.1:%d/metrics HTTP/1.1\r\n" % hub.http_port + cookie + host, 200, "sc_hub_connections_max"),
        (b"GET /metrics%00 HTTP/1.1\r\n" + host, 400, "the request target holds an encoded NUL, CR or LF"),
        (b"GET /metrics?a=%0d%0aHost:%20evil.example HTTP/1.1\r\n" + host, 400, "an encoded NUL, CR or LF"),
        (b"GET /metrics?a=%zz HTTP/1.1\r\n" + host, 400, "the request target holds a % that begins no percent-encoding"),
        (b"GET /met\x01rics HTTP/1.1\r\n" + host, 400, "the request target holds a control character"),
        (b"GET http://127.0.0.1:%d#/metrics HTTP/1.1\r\n" % hub.http_port, 400, "the request target holds a fragment"),
        (b"GET /metrics#top HTTP/1.1\r\n" + host, 400, "the request target holds a fragment"),
        (b"CONNECT 127.0.0.1:80 HTTP/1.1\r\nHost: 127.0.0.1:80\r\n", 501, "no tunnel for CONNECT (RFC 9110).\n"),
        (metrics + host + b"X\x01Y: z\r\n", 400, refused[400].format("a header name is not a token")),
        (metrics + host + b"Foo Bar: z\r\n", 400, "a header name is not a token"),
        (b"POST /api/inspect HTTP/1.1\r\n" + host + b"Transfer-Encoding: gzip, chunked\r\n", 501,
         "not implemented: the server knows no transfer coding but chunked (RFC 9112).\n"),
        (b"POST /api/inspect HTTP/1.1\r\n" + host + b"Transfer-Encoding: chunked, Chunked\r\n", 400,
         "the request's body is chunked more than once"),
        (upload + b"Content-Length: " + b"9" * 20 + b"\r\n", 413, "upload rejected: size out of bounds.\n"),
        # A coding's name in any case; one that the server does not know, whatever else the head says.
        (b"POST /api/inspect HTTP/1.1\r\n" + host + b"Transfer-Encoding: Chunked\r\n", 411, "Content-Length header"),
        (b"POST /api/inspect HTTP/1.1\r\n" + host + b"Transfer-Encoding: identity\r\nContent-Length: 3\r\n", 501,
         "the server knows no transfer coding but chunked"),
        # A method that a path does not take, and a path that no route has.
        (b"PUT /health HTTP/1.1\r\n" + host, 405, "allow: GET, HEAD\r\n"),
        (b"POST /health HTTP/1.1\r\n" + host + b"Content-Length: 3\r\n", 405, "allow: GET, HEAD\r\n"),
        (b"DELETE /api/status HTTP/1.1\r\n" + host, 405, "allow: GET, HEAD\r\n"),
        (b"PATCH /api/hub/import HTTP/1.1\r\n" + host, 405, "allow: POST\r\n"),
        (b"OPTIONS /certs/operational HTTP/1.1\r\n" + host, 405, "allow: POST\r\n"),
        (b"PUT /api/nothing HTTP/1.1\r\n" + host, 404, "\r\n\r\nnot found.\n"),
        (b"POST /nope HTTP/1.1\r\n" + host + b"Content-Length: 3\r\n", 404, "not found. Try GET /, GET /health"),
    ]:
        # The library closes a head that it cannot finish after 10 s.
        with _web_client(hub, tls, 5) as client:
            client.sendall(head + b"\r\nabc")
            answer = b"".join(iter(lambda: client.recv(4096), b"")).decode()
        assert answer.startswith(f"HTTP/1.1 {status} ") and words in answer, (head[:100], answer)
        assert "x-content-type-options: nosniff\r\n" in answer and "connection: close\r\n" in answer
    # Each kind of refusal in full, the first time in the minute.
    hub.wait_for(r"\[WARNING\] HTTP: answered 501 Not Implemented to get /metrics from 127\.0\.0\.1 - the server does")
    hub.wait_for(r"\[WARNING\] HTTP: answered 505 HTTP Version Not Supported to GET /metrics from 127\.0\.0\.1")
    assert hub.output.count("HTTP: answered 505") == 1
    assert get(hub, "/metrics", tls=tls).status == 200


# RFC 9112, 9.6: a client that sends its whole request before it reads would see its send fail, and never read the
# answer, had the hub closed at once on octets that it had not read.
@pytest.mark.parametrize("scheme", ["http", "https"])
def test_a_client_that_sends_its_whole_request_before_reading_gets_the_refusal(start_hub, authority, hub_identity,
                                                                              scheme):
    hub = start_hub(*(["--http-tls"] if scheme == "https" else []))
    tls = _web_tls(authority, scheme)
    body = b"x" * (4 << 20)  # more than the socket buffers at both ends hold
    with _web_client(hub, tls, 10) as client:
        client.sendall(b"POST /metrics%%00 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        answer = b"".join(iter(lambda: client.recv(4096), b"")).decode()
    assert answer.startswith("HTTP/1.1 400 ") and "the request target holds an encoded NUL, CR or LF" in answer


@pytest.mark.parametrize("scheme", ["http", "https"])
def test_a_head_that_never_comes_whole_is_closed_after_10_s(start_hub, authority, hub_identity, scheme):
    hub = start_hub(*(["--http-tls"] if scheme == "https" else []))
    tls = _web_tls(authority, scheme)
    # Each with the times before and after it was set up: on a busy machine a handshake can take a good part of a
    # second, and the hub's time runs from when it took the connection.
    held = []
    for start in [None, b"", b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n", b"GET /metrics HTTP/1.1\r\nX-A: 1"]:
        began = time.monotonic()
        if start is None:
            client = socket.create_connection(("127.0.0.1", hub.http_port), 20)  # Not even a TLS handshake over HTTPS.
        else:
            client = _web_client(hub, tls, 20)
            client.sendall(start)
        held.append((client, began, time.monotonic()))
    assert get(hub, "/metrics", tls=tls).status == 200
    # The hub's own limit, before the library's at 12 s, which would close every connection due in one pass.
    for client, began, ready in held:
        with client, contextlib.suppress(ConnectionResetError):
            assert client.recv(4096) == b""
        closed = time.monotonic()
        assert closed - began > 9 and closed - ready < 11.5


# A browser given http:// for the page is answered in plain HTTP, as web servers answer it, with the https:// URL of
# the same host and port; the console says which URL to use, once a minute however often it is tried.
def test_plain_http_to_the_https_page_is_told_the_url_to_use(start_hub, hub_identity):
    hub = start_hub("--http-tls")
    hub.wait_for("HTTP server: listening on https://")
    port = hub.http_port
    cases = [
        (f"GET /setup HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n", f'<a href="https://127.0.0.1:{port}/">'),
        (f"POST /api/inspect HTTP/1.1\r\nhost: [::1]:{port}\r\ncontent-length: 5000\r\n\r\n{'x' * 5000}",
         f'<a href="https://[::1]:{port}/">'),
        ("GET / HTTP/1.0\r\n\r\n", f"Open https://&lt;the hub's address&gt;:{port}/, not"),
        # A Host that the answer could not show as it came is not shown.
        ('GET / HTTP/1.1\r\nHost: x"><script>\r\n\r\n', f"Open https://&lt;the hub's address&gt;:{port}/, not"),
        # Nor one that does not name this hub, as a rebound name would: the link would lead elsewhere.
        (f"GET / HTTP/1.1\r\nHost: elsewhere.example:{port}\r\n\r\n", f"Open https://&lt;the hub's address&gt;:{port}/, not"),
    ]
    for request, url in cases:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as browser:
            browser.sendall(request.encode())
            answer = b""
            while chunk := browser.recv(4096):
                answer += chunk
        head, _, body = answer.decode().partition("\r\n\r\n")
        assert head.startswith("HTTP/1.1 400 Bad Request\r\ncontent-type: text/html; charset=utf-8\r\n"), answer
        assert f"content-length: {len(body.encode())}\r\n" in head and "connection: close" in head
        assert "This hub serves its web page over HTTPS only (http-tls is on)." in body and url in body, body
        assert "<script>" not in body
    hub.wait_for(
        rf"127\.0\.0\.1 sent plain HTTP to the web port {port}, which serves HTTPS only \(http-tls\), and was "
        rf"answered 400 with the https:// URL\. Open the page as https://<the hub's address>:{port}/, not http://"
    )
    assert hub.output.count("sent plain HTTP to the web port") == 1
    assert get(hub, "/health", tls=ssl._create_unverified_context()).status == 200


def test_https_uses_the_hubs_certificate_and_lets_the_password_cross_the_network(start_hub, authority, tmp_path):
    authority.issue("Hub").install_as_hub(tmp_path / "certs", password="open sesame")
    hub = start_hub("--http-tls", config="sc-key-password = open sesame\nhttp-upload-token = t0ken-t0ken-t0ken\n")
    tls = ssl.create_default_context(cadata=authority.certificate_pem.decode())
    tls.check_hostname = False

    remote = {"X-Forwarded-For": "10.0.0.9"}
    gate = get(hub, "/api/setup/info", remote, tls).json["gate"]
    assert (gate["passwordProtectedKey"], gate["tls"], gate["youAreLoopback"]) == (True, True, False)
    assert post(hub, "/api/check-password", headers=FROM_PAGE, tls=tls).status == 401
    password = {"Authorization": "HubKey " + base64.b64encode(b"open sesame").decode()}
    assert post(hub, "/api/check-password", headers=password | remote, tls=tls).json == {"ok": True}

    report = get(hub, "/api/report", tls=tls).text
    assert "Hub key password-protected: yes\n" in report
    assert not re.search("sesame|t0ken|PRIVATE KEY", report + hub.output)


def test_a_replaced_certificate_shows_at_once(start_hub, authority, tmp_path):
    authority.issue("Hub").install_as_hub(tmp_path / "certs")
    hub = start_hub()
    for days, chain, expiry, words in [
        (31.5, "pass", "pass", "(in 31 days)."),
        (30.5, "pass", "warn", "(in 30 days)."),
        (-0.1, "pass", "fail", "The hub's certificate expired on"),  # One cause fails one check.
    ]:
        authority.issue("Hub", days).install_as_hub(tmp_path / "certs")
        checks = checklist(hub)
        assert (checks["chain"]["status"], checks["expiry"]["status"]) == (chain, expiry)
        assert words in checks["expiry"]["detail"]


def test_outside_numbers_and_headers_are_read_as_written(start_hub, hub_identity, open_device):
    hub = start_hub(config="http-upload-token = t0ken-t0ken-t0ken\n")
    open_device(hub).join()
    wait_until(lambda: get(hub, "/api/diagnostics").json["events"])

    # Any X-Real-IP says a proxy passed the request on, even an empty one.
    assert post(hub, "/api/check-password", headers=FROM_PAGE).status == 200
    assert post(hub, "/api/check-password", headers=FROM_PAGE | {"X-Real-IP": ""}).status == 403

    # A Content-Length is digits only; a signed one is refused as any bad length.
    bearer = {"Authorization": "Bearer t0ken-t0ken-t0ken"}
    for path, proof in [("/api/inspect", FROM_PAGE), ("/certs/csr", bearer)]:
        answer = post(hub, path, b"abcde", proof | {"Content-Length": "+5"})
        assert answer.status == 413, answer

    # "after" is read from its leading digits: "+3" (a space once decoded) and "%2B3" count as none.
    every = get(hub, "/api/diagnostics").json["events"]
    for after in ["+3", "%2B3", "x"]:
        assert get(hub, f"/api/diagnostics?after={after}").json["events"] == every
    newest = every[-1]["sequence"]
    assert get(hub, f"/api/diagnostics?after={newest}").json["events"] == []


def test_the_checklist_and_health_judge_the_issuer_files_as_the_hub_uses_them(
    start_hub, authority, open_device, tmp_path
):
    certs = tmp_path / "certs"
    authority.issue("Hub").install_as_hub(certs)
    (certs / "issuer-certificate.pem").rename(certs / "issuer-certificate-2.pem")
    for first, chain in [(None, "pass"), (b"not a certificate\n", "warn")]:
        if first is not None:
            (certs / "issuer-certificate.pem").write_bytes(first)
        hub = start_hub()
        open_device(hub).join()
        checks = checklist(hub)
        states = [checks[check]["status"] for check in ("certificates", "chain", "listening")]
        assert states == ["pass", chain, "pass"], checks
        assert get(hub, "/health").status == 200
        assert hub.stop() == 0
    assert "issuer-certificate.pem holds no certificate that the hub can use" in checks["chain"]["detail"]
