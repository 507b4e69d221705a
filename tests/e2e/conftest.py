"""Fixtures that run the real program, which $HUB_PROGRAM names."""

import signal
import subprocess

import pytest

from browser import Page, start_browser
from hub_process import LISTENING, TIMEOUT, Hub, hub_environment, hub_program
from log_flood import ClockAhead
from pki import Authority
from sc_device import Device, Network
from update_service import UpdateService


@pytest.fixture
def start_hub(tmp_path):
    """Starts hubs in the test's folder. One that the test leaves running must stop cleanly on SIGTERM."""
    hubs = []

    def start(*arguments, folder=tmp_path, wait=True, **options):
        hubs.append(Hub(arguments, folder, **options))
        if wait:
            hubs[-1].wait_until_started()
        return hubs[-1]

    yield start

    try:
        for hub in hubs:
            if hub.process.returncode is None:
                assert hub.stop(signal.SIGTERM) == 0, hub.output
    finally:
        for hub in hubs:
            hub.close()


@pytest.fixture
def run_hub(tmp_path):
    """Runs the program to its end in the test's folder, with just the given arguments."""

    def run(*arguments, env=None, stdin=""):
        return subprocess.run(
            [hub_program(), *map(str, arguments)],
            cwd=tmp_path,
            env=hub_environment(env),
            input=stdin,
            capture_output=True,
            text=True,
            errors="replace",
            timeout=TIMEOUT,
        )

    return run


@pytest.fixture
def authority(tmp_path):
    """The certificate authority of the test's BACnet/SC network."""
    return Authority(tmp_path / "authority")


@pytest.fixture
def hub_identity(tmp_path, authority):
    """Gives the hub that the test starts a certificate of `authority`."""
    identity = authority.issue("hub")
    identity.install_as_hub(tmp_path / "certs")
    return identity


@pytest.fixture
def open_device(authority):
    """Opens a device's WebSocket to a hub: `open_device(hub).join()`. By default it has a certificate of its own."""
    network = Network()

    def open_to(hub, identity=None, **options):
        hub.wait_for(LISTENING)
        tls = (identity or authority.issue("device")).tls_context(trusting=authority)
        return Device(network, hub.sc_port, tls, **options)

    yield open_to
    network.close()


@pytest.fixture
def clock(tmp_path):
    """Moves the monotonic clocks of the hubs started with `env=clock.env` ahead: `clock.advance(61)`."""
    return ClockAhead(tmp_path)


@pytest.fixture
def start_service():
    """Starts an update service with one answer, and gives its base URL and the list of its requests."""
    with UpdateService() as service:
        yield service.start
        service.shutdown()


@pytest.fixture(scope="session")
def browser():
    driver = start_browser()
    yield driver
    driver.quit()


@pytest.fixture
def page(browser, tmp_path):
    """A browser tab. No script may fail in it, and nothing may break the page's security policy."""
    tab = Page(browser, tmp_path / "downloads")
    yield tab
    assert tab.close() == []
