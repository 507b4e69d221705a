"""A running hub, as a test sees it."""

import contextlib
import errno
import itertools
import os
import pty
import re
import signal
import socket
import subprocess
import threading
import time

TIMEOUT = 30

# The last line of start-up.
STARTED = r"update check: (off|asking)"
LISTENING = "listening for WebSocket/TLS connections"
# What a line of the log file begins with: its time and level.
LOG_STAMP = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[(?:DEBUG|INFO|OK|WARNING|ERROR)\] "


def hub_program():
    return os.path.abspath(os.environ["HUB_PROGRAM"])


def hub_environment(changes=None):
    """This process's environment, less what would change the hub's behaviour."""
    unwanted = {"NO_COLOR", "NOTIFY_SOCKET", "VORNHOLT_UPDATE_BASE_URL", "DISPLAY", "WAYLAND_DISPLAY"}
    environment = {name: value for name, value in os.environ.items() if name not in unwanted}
    return environment | {"TERM": "xterm"} | {name: str(value) for name, value in (changes or {}).items()}


def _unused_ports():
    """Below the range of outgoing connections, so that none takes a port between its choice and the hub's start.
    Each test process begins in a block of its own."""
    for port in itertools.cycle([*range(10000 + os.getpid() % 100 * 200, 32000), *range(10000, 32000)]):
        with contextlib.suppress(OSError):
            socket.create_server(("", port)).close()
            yield port


_ports = _unused_ports()


def free_ports(count):
    return [next(_ports) for _ in range(count)]


def wait_until(condition):
    """Gives the condition's first true result."""
    deadline = time.monotonic() + TIMEOUT
    while not (result := condition()):
        assert time.monotonic() < deadline, "timed out"
        time.sleep(0.01)
    return result


def stand_in_program(folder, name, script):
    """Writes a shell script, and gives a PATH on which it is found under that name."""
    program = folder / "bin" / name
    program.parent.mkdir(exist_ok=True)
    program.write_text(f"#!/bin/sh\n{script}\n")
    program.chmod(0o755)
    return f"{program.parent}:{os.environ['PATH']}"


class Hub:
    """The program on free ports, working in `folder` (so its certificates are in `folder`/certs).

    `config` is the text of a configuration file. With `terminal` its console is a pseudo-terminal. It checks for
    updates only when `env` names an update service. `launcher` is a command that runs it, such as nohup. Both of its
    streams gather in `output`.
    """

    def __init__(self, arguments, folder, config=None, env=None, terminal=False, launcher=()):
        self.folder = folder
        self.output = ""
        self._ended = False
        self._changed = threading.Condition()

        env = dict(env or {})
        # A test run in the background, or under nohup, leaves these ignored: the hub would keep SIGHUP and SIGQUIT so.
        defaults = ["env", "--default-signal=HUP,INT,QUIT"]
        command = [*defaults, *launcher, hub_program(), *self._complete(list(map(str, arguments)), config, env)]
        if terminal:
            self.console, hub_side = pty.openpty()
            env.setdefault("PATH", stand_in_program(folder, "xdg-open", 'echo "$@" > opened-in-browser'))
            env.setdefault("DISPLAY", ":0")  # A terminal on a desktop, unless the test says otherwise.
            command = ["setsid", "--ctty", *command]
        else:
            self.console, hub_side = os.pipe()
        stdin = hub_side if terminal else subprocess.DEVNULL
        self.process = subprocess.Popen(
            command, cwd=folder, env=hub_environment(env), stdin=stdin, stdout=hub_side, stderr=hub_side
        )
        os.close(hub_side)
        self._reader = threading.Thread(target=self._gather_output, daemon=True)
        self._reader.start()

    def _complete(self, arguments, config, env):
        for option, port in zip(["--sc-port", "--http-port"], free_ports(2)):
            if option not in arguments:
                arguments += [option, str(port)]
        self.sc_port = int(arguments[arguments.index("--sc-port") + 1])
        self.http_port = int(arguments[arguments.index("--http-port") + 1])

        if config is not None:
            path = self.folder / "hub.conf"
            path.touch(mode=0o600)
            path.write_text(config)
            arguments += ["--config", str(path)]
        if "VORNHOLT_UPDATE_BASE_URL" not in env:
            arguments.append("--no-update-check")
        return arguments

    def _read(self):
        try:
            return os.read(self.console, 65536)
        except OSError:  # How a terminal ends.
            return b""

    def _gather_output(self):
        while not self._ended:
            chunk = self._read()
            with self._changed:
                self.output += chunk.replace(b"\r", b"").decode(errors="replace")
                self._ended = not chunk
                self._changed.notify_all()

    def wait_for(self, pattern, since=0):
        """Waits until the output, from offset `since` on, matches a regular expression, and gives the match."""

        def search():
            return re.search(pattern, self.output[since:])

        with self._changed:
            self._changed.wait_for(lambda: search() or self._ended, TIMEOUT)
            assert search(), f"no {pattern!r} in:\n{self.output[-8000:]}"
            return search()

    def wait_until_started(self):
        self.wait_for(STARTED)

    def type(self, keys):
        os.write(self.console, keys.encode())

    def wait_for_exit(self):
        """Gives the exit code, once all output has been gathered."""
        code = self.process.wait(TIMEOUT)
        self._reader.join(TIMEOUT)
        return code

    def stop(self, signal_number=signal.SIGTERM):
        self.process.send_signal(signal_number)
        return self.wait_for_exit()

    def hang_up(self):
        """Closes its terminal, as a terminal window or an SSH session does when it ends."""
        with open(f"/proc/{self.process.pid}/fd/0", "wb", buffering=0) as hub_side:
            with open(os.devnull, "rb") as nothing:
                os.dup2(nothing.fileno(), self.console)
            # Ends the read that holds the terminal open. Output that the hub wrote meanwhile may have ended it first:
            # then the terminal has hung up already, and takes nothing more.
            try:
                hub_side.write(b"\n")
            except OSError as error:
                if error.errno != errno.EIO:
                    raise
        self._reader.join(TIMEOUT)

    def close(self):
        self.stop(signal.SIGKILL)
        os.close(self.console)
