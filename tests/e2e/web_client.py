"""Asks a running hub's web server."""

import http.client
import io
import json
import zipfile
from dataclasses import dataclass

from hub_process import TIMEOUT

# What the hub's own page sends when the key has no password.
FROM_PAGE = {"Authorization": "HubKey -"}


@dataclass
class Answer:
    status: int
    headers: http.client.HTTPMessage
    body: bytes

    @property
    def text(self):
        return self.body.decode()

    @property
    def json(self):
        return json.loads(self.body)


def _ask(hub, method, path, body, headers, tls):
    if tls:
        connection = http.client.HTTPSConnection("127.0.0.1", hub.http_port, timeout=TIMEOUT, context=tls)
    else:
        connection = http.client.HTTPConnection("127.0.0.1", hub.http_port, timeout=TIMEOUT)
    try:
        connection.request(method, path, body, headers or {})
        response = connection.getresponse()
        return Answer(response.status, response.headers, response.read())
    finally:
        connection.close()


def get(hub, path, headers=None, tls=None):
    return _ask(hub, "GET", path, None, headers, tls)


def post(hub, path, body=b"", headers=None, tls=None):
    return _ask(hub, "POST", path, body, headers, tls)


def checklist(hub):
    """The items of the health checklist by their ids."""
    return {item["id"]: item for item in get(hub, "/api/status").json["checks"]}


def signing_request(hub):
    """The name and the content of the signing request in the hub's CARI request."""
    with zipfile.ZipFile(io.BytesIO(get(hub, "/api/hub/request").body)) as request:
        (name,) = [name for name in request.namelist() if "/csr-" in name]
        return name, request.read(name)


def cari_response(hub, authority, with_request=True, issuers=None, chained=False):
    """The authority's response to the hub's request, with the authority as its issuer or the given ones. `chained`
    puts the authority's certificate after the hub's, and those of any CAs between it and its root."""
    name, request = signing_request(hub)
    content = io.BytesIO()
    with zipfile.ZipFile(content, "w") as response:
        if with_request:
            response.writestr(name, request)
        chain = authority.intermediates_pem if chained else b""
        response.writestr(name.replace("/csr-", "/opr-"), authority.sign_request(request) + chain)
        for slot, issuer in enumerate(issuers or [authority], 1):
            response.writestr(f"cert1/issuer/iss-{slot}.pem", issuer.certificate_pem)
    return content.getvalue()
