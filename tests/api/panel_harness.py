"""What the browser console's tests, benchmark and screenshots share: simulated devices,
lumetrad and headless Chromium driven through chromedriver's WebDriver protocol, all on
loopback."""
import base64
import contextlib
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

SKIP = 77
CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-dev-shm-usage", "--hide-scrollbars",
]
DESKTOP = (1024, 768)
PHONE = (390, 844)


def have_browser():
    return bool(shutil.which("chromium") and shutil.which("chromedriver"))


def run_with_rig(programs, body):
    """A browser test's run: body(rig) with a Rig of the programs (lumetrad, lumetra-devsim,
    lumetractl), stopped after; SKIP when the browser is not installed."""
    if not have_browser():
        print("chromium or chromedriver is not installed (scripts/install-deps.sh installs them): "
              "browser test skipped")
        return SKIP
    rig = Rig(*programs)
    try:
        return body(rig)
    finally:
        rig.stop()


def page_test_main(run):
    """main() of a page test run as PAGE_TEST LUMETRAD LUMETRA_DEVSIM LUMETRACTL
    [SCREENSHOT_DIR]: run(rig, shots), shots the folder for pictures or None."""
    shots = sys.argv[4] if len(sys.argv) > 4 else None
    return run_with_rig(sys.argv[1:4], lambda rig: run(rig, shots))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def http(method, url, body=None, timeout=30):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(url, data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as res:
            return res.status, json.loads(res.read() or b"{}")
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read() or b"{}")


@contextlib.contextmanager
def held(process):
    """The process stopped (SIGSTOP) for the block, and let go after it however the block
    ends: a device or server that does not answer meanwhile."""
    process.send_signal(signal.SIGSTOP)
    try:
        yield
    finally:
        process.send_signal(signal.SIGCONT)


def wait_for(what, check, seconds=20, step=0.05):
    end = time.monotonic() + seconds
    last = None
    while time.monotonic() < end:
        try:
            value = check()
            if value:
                return value
        except (OSError, urllib.error.URLError, KeyError, ValueError, AssertionError) as e:
            last = e
        time.sleep(step)
    raise AssertionError("timed out waiting for " + what + ("" if last is None else ": %r" % last))


class WebDriver:
    ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

    def __init__(self, port, profile, size=DESKTOP):
        self.base = "http://127.0.0.1:%d" % port
        flags = CHROMIUM_FLAGS + ["--user-data-dir=" + profile,
                                  "--window-size=%d,%d" % size]
        status, reply = http("POST", self.base + "/session", {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": shutil.which("chromium"), "args": flags},
            "goog:loggingPrefs": {"browser": "ALL"},
        }}}, timeout=60)
        assert status == 200, reply
        self.session = self.base + "/session/" + reply["value"]["sessionId"]
        self.resize(size)

    def call(self, method, path, body=None):
        status, reply = http(method, self.session + path, body)
        assert status == 200, (path, reply)
        return reply["value"]

    def resize(self, size):
        # Headless Chromium sizes the window; the page's viewport is what a test checks.
        self.call("POST", "/window/rect", {"width": size[0], "height": size[1]})
        inner = self.script("return [innerWidth, innerHeight];")
        if inner != list(size):
            # Make the viewport itself the size asked for (the frame differs per build).
            self.call("POST", "/window/rect", {"width": 2 * size[0] - inner[0],
                                               "height": 2 * size[1] - inner[1]})

    def go(self, url):
        self.call("POST", "/url", {"url": url})

    def script(self, source, *args):
        return self.call("POST", "/execute/sync", {"script": source, "args": list(args)})

    def wait_script(self, what, source, *args, seconds=20):
        return wait_for(what, lambda: self.script(source, *args), seconds)

    def find(self, css):
        element = self.call("POST", "/element", {"using": "css selector", "value": css})
        return element[self.ELEMENT]

    def act(self, css, action, body):
        # Virtual lists put rows back into the document as they redraw: an element found just
        # before a redraw is found again.
        for attempt in range(3):
            path = "/element/%s/%s" % (self.find(css), action)
            status, reply = http("POST", self.session + path, body)
            if status == 200:
                return reply["value"]
            stale = isinstance(reply, dict) and \
                reply.get("value", {}).get("error") == "stale element reference"
            assert stale and attempt < 2, (path, reply)

    def click(self, css):
        self.act(css, "click", {})

    def type(self, css, text):
        self.act(css, "value", {"text": text})

    def clear(self, css):
        self.act(css, "clear", {})

    def keys(self, text):
        """Key presses to the focused element ("\\ue015" is ArrowDown, "\\ue007" Enter)."""
        actions = []
        for ch in text:
            actions += [{"type": "keyDown", "value": ch}, {"type": "keyUp", "value": ch}]
        self.call("POST", "/actions", {"actions": [{"type": "key", "id": "kb", "actions": actions}]})

    def console(self):
        """The browser's console messages since the last call (errors, policy violations)."""
        status, reply = http("POST", self.session + "/se/log", {"type": "browser"})
        return reply.get("value", []) if status == 200 else []

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.call("GET", "/screenshot")))

    def quit(self):
        http("DELETE", self.session)


class Rig:
    """Simulated devices, lumetrad and a browser; stop() ends what it started."""

    def __init__(self, lumetrad, devsim, lumetractl=None):
        self.lumetrad, self.devsim, self.lumetractl = lumetrad, devsim, lumetractl
        self.processes = []
        self.drivers = []
        self.workdir = tempfile.mkdtemp(prefix="lumetra-panel-")
        self.env = dict(os.environ, LUMETRA_MODE_FILE=os.path.join(self.workdir, "modes.xml"),
                        LUMETRA_QUIET_DUMPS="1")
        self.env.pop("LUMETRA_API_TOKEN", None)
        self.api = None
        self.driver_port = None

    def start(self, args, **kw):
        p = subprocess.Popen(args, env=self.env, **kw)
        self.processes.append(p)
        return p

    def simulator(self, tx, rx, first_ip="127.0.1.1", seed=1, extra=()):
        sim = self.start([self.devsim, "--tx", str(tx), "--rx", str(rx), "--first-ip", first_ip,
                          "--seed", str(seed)] + list(extra),
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        # A mode file the simulator creates may make the XML reader print a line first.
        for _ in range(20):
            line = sim.stdout.readline()
            if not line or line.strip() == "ready":
                break
        assert line.strip() == "ready", "the simulator did not start"
        return sim

    def tool(self, *args):
        return subprocess.run([self.lumetractl, "--local", "127.0.0.1", "--mask", "255.0.0.0"]
                              + list(args), env=self.env, check=True, capture_output=True,
                              text=True).stdout

    def daemon(self, extra=(), env=None, port=None, mask="255.0.0.0"):
        port = port or free_port()
        log = open(os.path.join(self.workdir, "lumetrad.err"), "w+")
        if env:
            self.env.update(env)
        self.start([self.lumetrad, "--local", "127.0.0.1", "--mask", mask,
                    "--listen", "127.0.0.1:%d" % port] + list(extra), stderr=log)
        self.api = "http://127.0.0.1:%d" % port
        self.api_process = self.processes[-1]
        return self.api

    def wait_lists(self, headers=None):
        def generation():
            req = urllib.request.Request(self.api + "/api/v1/devices", headers=headers or {})
            with urllib.request.urlopen(req, timeout=30) as res:
                return json.loads(res.read())["generation"] >= 1
        wait_for("lumetrad's first scan", generation, seconds=60)

    def browser(self, size=DESKTOP):
        if self.driver_port is None:
            self.driver_port = free_port()
            self.start(["chromedriver", "--port=%d" % self.driver_port],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for("chromedriver", lambda: http(
                "GET", "http://127.0.0.1:%d/status" % self.driver_port)[1]["value"]["ready"])
        d = WebDriver(self.driver_port,
                      os.path.join(self.workdir, "profile%d" % len(self.drivers)), size)
        self.drivers.append(d)
        return d

    def get(self, path):
        return http("GET", self.api + path)

    def stop(self):
        for d in self.drivers:
            try:
                d.quit()
            except Exception:
                pass
        for p in reversed(self.processes):
            if p.poll() is None:
                try:
                    p.send_signal(signal.SIGCONT)
                except OSError:
                    pass
                p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(self.workdir, ignore_errors=True)
