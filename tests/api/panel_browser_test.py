#!/usr/bin/env python3
"""The browser panel in headless Chromium, driven through chromedriver's WebDriver protocol:
load the page against lumetrad and simulated devices on loopback, see names that look like
markup or run right to left shown as isolated text, route one receiver by clicking its cell,
and see the cell marked. Then a page of another site (on another loopback address) tries to
route through the operator's browser and moves nothing. Exit 77 (skipped) when Chromium is not
installed.

usage: panel_browser_test.py LUMETRAD LUMETRA_DEVSIM LUMETRACTL
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
import urllib.error
import urllib.request

SKIP = 77
CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-dev-shm-usage",
]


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


def wait_for(what, check, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = check()
            if value:
                return value
        except (OSError, urllib.error.URLError, KeyError, ValueError):
            pass
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


# A page of another site that tries to re-route a receiver through the browser: a no-cors POST
# as text (no preflight), a mode apply without a body, and a JSON POST (preflighted).
ATTACK_PAGE = """<!DOCTYPE html><html><body><script>
window.results = [];
const api = %(api)s, body = JSON.stringify(%(body)s);
const note = (what) => [() => results.push(what + " answered"), () => results.push(what + " failed")];
Promise.all([
  fetch(api + "/api/v1/routes", {method: "POST", mode: "no-cors",
        headers: {"Content-Type": "text/plain"}, body}).then(...note("text")),
  fetch(api + "/api/v1/modes/x/apply", {method: "POST", mode: "no-cors"}).then(...note("apply")),
  fetch(api + "/api/v1/routes", {method: "POST",
        headers: {"Content-Type": "application/json"}, body}).then(...note("json")),
]).then(() => results.push("done"));
</script></body></html>"""


def serve_page(address, page):
    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            data = page.encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *args):
            pass

    server = ThreadingHTTPServer((address, 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class WebDriver:
    ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

    def __init__(self, port, profile):
        self.base = "http://127.0.0.1:%d" % port
        status, reply = http("POST", self.base + "/session", {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": shutil.which("chromium"),
                                   "args": CHROMIUM_FLAGS + ["--user-data-dir=" + profile]},
        }}}, timeout=60)
        assert status == 200, reply
        self.session = self.base + "/session/" + reply["value"]["sessionId"]

    def call(self, method, path, body=None):
        status, reply = http(method, self.session + path, body)
        assert status == 200, (path, reply)
        return reply["value"]

    def script(self, source, *args):
        return self.call("POST", "/execute/sync", {"script": source, "args": list(args)})

    def click(self, css):
        element = self.call("POST", "/element", {"using": "css selector", "value": css})
        self.call("POST", "/element/%s/click" % element[self.ELEMENT], {})

    def quit(self):
        http("DELETE", self.session)


def main():
    lumetrad, devsim, lumetractl = sys.argv[1], sys.argv[2], sys.argv[3]
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        print("chromium or chromedriver is not installed (scripts/install-deps.sh installs them): "
              "browser test skipped")
        return SKIP

    processes = []
    workdir = tempfile.mkdtemp(prefix="lumetra-panel-")
    env = dict(os.environ, LUMETRA_MODE_FILE=os.path.join(workdir, "modes.xml"),
               LUMETRA_QUIET_DUMPS="1")
    env.pop("LUMETRA_API_TOKEN", None)

    def start(args, **kw):
        p = subprocess.Popen(args, env=env, **kw)
        processes.append(p)
        return p

    driver = None
    try:
        sim = start([devsim, "--tx", "2", "--rx", "3"], stdout=subprocess.PIPE,
                    stderr=subprocess.DEVNULL, text=True)
        assert sim.stdout.readline().strip() == "ready", "the simulator did not start"

        # Names that would be markup if inserted as HTML, and one that runs right to left,
        # given before lumetrad takes the reply ports.
        tool = [lumetractl, "--local", "127.0.0.1", "--mask", "255.0.0.0"]
        found = json.loads(subprocess.run(tool + ["--json", "scan", "--time", "0"], env=env,
                                          check=True, capture_output=True, text=True).stdout)
        names = {found["tx"][0]["mac"]: "<img src=x onerror=window.x=1>",
                 found["rx"][0]["mac"]: "\u05e9\u05dc\u05d5\u05dd <b>rx</b>"}
        for mac, name in names.items():
            subprocess.run(tool + ["name", mac, name], env=env, check=True,
                           stdout=subprocess.DEVNULL)

        api_port = free_port()
        api_log = open(os.path.join(workdir, "lumetrad.err"), "w+")
        start([lumetrad, "--local", "127.0.0.1", "--mask", "255.0.0.0",
               "--listen", "127.0.0.1:%d" % api_port], stderr=api_log)
        api = "http://127.0.0.1:%d" % api_port
        # lumetrad serves at once; its first scan fills the lists in the background.
        wait_for("lumetrad's first scan",
                 lambda: http("GET", api + "/api/v1/devices")[1].get("generation", 0) >= 1)
        status, devices = http("GET", api + "/api/v1/devices")
        txs = [d["mac"] for d in devices["devices"] if d["kind"] == "tx"]
        assert len(txs) == 2, devices

        driver_port = free_port()
        start(["chromedriver", "--port=%d" % driver_port], stdout=subprocess.DEVNULL,
              stderr=subprocess.DEVNULL)
        wait_for("chromedriver", lambda: http(
            "GET", "http://127.0.0.1:%d/status" % driver_port)[1]["value"]["ready"])
        driver = WebDriver(driver_port, os.path.join(workdir, "profile"))

        driver.call("POST", "/url", {"url": api + "/"})
        cells = wait_for("the matrix", lambda: driver.script(
            "return document.querySelectorAll('#matrix td.cell').length;") == 6)
        assert cells

        # Each name is the text of its own isolated element; none became markup.
        shown = driver.script("""
            return [...document.querySelectorAll('#matrix th bdi')].map((b) => ({
              text: b.textContent, bidi: getComputedStyle(b).unicodeBidi,
              children: b.children.length}));""")
        for name in names.values():
            assert {"text": name, "bidi": "isolate", "children": 0} in shown, shown
        assert driver.script("return document.querySelectorAll('#matrix img, #matrix b').length;"
                             ) == 0
        assert driver.script("return window.x === undefined;")
        titles = driver.script(
            "return [...document.querySelectorAll('#matrix td')].map((t) => t.title);")
        for name in names.values():
            assert any("\u2068" + name + "\u2069" in t for t in titles), titles

        # The first receiver, routed to the transmitter it is not on now.
        status, routes = http("GET", api + "/api/v1/routes")
        rx = routes["routes"][0]["rx"]
        target = txs[1] if routes["routes"][0]["tx"] == txs[0] else txs[0]
        cell = "#matrix td[data-rx='%s'][data-tx='%s']" % (rx, target)
        assert "routed" not in driver.script(
            "return document.querySelector(arguments[0]).className;", cell)
        driver.click(cell)

        wait_for("the routed cell", lambda: "routed" in driver.script(
            "const c = document.querySelector(arguments[0]); return c ? c.className : '';",
            cell))
        outcome = driver.script("return document.getElementById('outcome').textContent;")
        assert "done" in outcome, outcome
        # One mark per row: the old cell is no longer marked.
        marked = driver.script(
            "return document.querySelectorAll(\"#matrix td.routed[data-rx='\" + arguments[0] + "
            "\"']\").length;", rx)
        assert marked == 1, marked
        status, routes = http("GET", api + "/api/v1/routes")
        assert [r["tx"] for r in routes["routes"] if r["rx"] == rx] == [target], routes
        print("panel routed %s to %s" % (rx, target))

        # A page on another loopback address, opened in the same browser, cannot move it back.
        other = txs[0] if target == txs[1] else txs[1]
        attack = serve_page("127.0.0.2", ATTACK_PAGE % {
            "api": json.dumps(api), "body": json.dumps({"rx": rx, "tx": other})})
        try:
            driver.call("POST", "/url", {"url": "http://127.0.0.2:%d/" % attack.server_port})
            results = wait_for("the attack page", lambda: (lambda r: r if "done" in r else None)(
                driver.script("return window.results || [];")))
        finally:
            attack.shutdown()
        # The server answered the requests a page may send without asking (so they reached
        # it) and refused them; the preflighted one never went out.
        assert "text answered" in results and "apply answered" in results, results
        assert "json failed" in results, results
        status, routes = http("GET", api + "/api/v1/routes")
        assert [r["tx"] for r in routes["routes"] if r["rx"] == rx] == [target], routes
        print("a page of another site routed nothing: %s" % ", ".join(results))
        return 0
    finally:
        if driver:
            driver.quit()
        for p in reversed(processes):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
