#!/usr/bin/env python3
"""The browser console in headless Chromium against lumetrad and simulated devices on loopback,
at a desktop (1024x768) and a phone (390x844) viewport. One case per run:

  security  names that look like markup or run right to left are shown as isolated text; a
            click in the matrix routes; a page of another site cannot route through the browser
  token     with a token set, the console asks for it (kept for the tab, never in the URL)
  devices   the lists (MAC, IP, channel as text), search, sort, a change of name, a change that
            a silent device does not take shown to the operator, a scan with its progress
  routing   route by click, by keyboard, by the narrow list's picker; a silent receiver's route
            shown failed; a route made elsewhere shown live; the filter
  modes     store (asking before a replace), apply after a preview, delete after a question
  live      lumetrad restarted under the open page: the page says it is reconnecting, then
            reads the lists again (resync) and shows what changed meanwhile
  remote    devices outside lumetrad's subnet marked "remote" on every page that lists them
  status    lumetrad's status watch under the open Device page: a device that stops answering
            is shown so after the missed reads, and its status again once it answers

Exit 77 (skipped) when Chromium is not installed.

usage: panel_browser_test.py CASE LUMETRAD LUMETRA_DEVSIM LUMETRACTL
"""
import json
import os
import signal
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panel_harness import DESKTOP, PHONE, held, http, run_with_rig, wait_for  # noqa: E402
from page_checks import answer_confirm, status_line  # noqa: E402

SIZES = [("desktop", DESKTOP), ("phone", PHONE)]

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


def wait_status(d, what, kind, text):
    return wait_for(what, lambda: (lambda s: s if kind in s[0] and text in s[1] else None)(
        status_line(d)))


def routes_of(rig):
    return {r["rx"]: r for r in rig.get("/api/v1/routes")[1]["routes"]}


def devices_of(rig):
    return rig.get("/api/v1/devices")[1]["devices"]


# A receiver on an address of its own (127.0.3.1), for a case to stop (SIGSTOP) once it is
# listed: a device that stays silent. Its simulator, and its record once lumetrad lists it.
SILENT_IP = "127.0.3.1"


def silent_receiver(rig):
    return rig.simulator(0, 1, first_ip=SILENT_IP, seed=7)


def silent_record(listed):
    return [x for x in listed if x["ip"] == SILENT_IP][0]


def open_page(d, rig, page, ready_css):
    d.go(rig.api + "/#/" + page)
    d.wait_script(page + " drawn", "return document.querySelectorAll(arguments[0]).length > 0;",
                  ready_css)


# Each visible text of the element's subtree, with whether it is an isolated run.
SHOWN_NAMES = """
return [...document.querySelectorAll(arguments[0] + ' bdi')].map((b) => ({
  text: b.textContent, bidi: getComputedStyle(b).unicodeBidi, children: b.children.length}));"""


def check_isolated(d, scope, names):
    shown = d.script(SHOWN_NAMES, scope)
    for n in names:
        assert {"text": n, "bidi": "isolate", "children": 0} in shown, (scope, n, shown)
    assert d.script("return document.querySelectorAll('#view img, #view b').length;") == 0
    assert d.script("return window.x === undefined;")


def check_touch_targets(d):
    """Every control in view is at least 40 px tall (a finger's width)."""
    small = d.script("""return [...document.querySelectorAll(
        'button, a, input, select, .vg-cell')].filter((e) => e.offsetParent &&
        e.getBoundingClientRect().height < 40).map((e) => e.outerHTML.slice(0, 80));""")
    assert not small, small


def case_security(rig):
    rig.simulator(2, 3)
    found = json.loads(rig.tool("--json", "scan", "--time", "0"))
    names = {found["tx"][0]["mac"]: "<img src=x onerror=window.x=1>",
             found["rx"][0]["mac"]: "\u05e9\u05dc\u05d5\u05dd <b>rx</b>"}
    for mac, n in names.items():
        rig.tool("name", mac, n)
    rig.daemon()
    rig.wait_lists()
    txs = [x["mac"] for x in devices_of(rig) if x["kind"] == "tx"]
    d = rig.browser(DESKTOP)

    open_page(d, rig, "devices", ".dev-row")
    check_isolated(d, ".page-devices", names.values())
    open_page(d, rig, "routing", ".vg-cell")
    check_isolated(d, ".vgrid", names.values())
    # No hover-only text: a cell names its receiver and transmitter in its accessible name.
    labels = d.script("return [...document.querySelectorAll('.vg-cell')].map((c) => "
                      "c.getAttribute('aria-label'));")
    for n in names.values():
        assert any("\u2068" + n + "\u2069" in t for t in labels), labels

    # Every page runs within the content policy, and none logs an error.
    open_page(d, rig, "modes", ".mode-list li")
    d.script("console.error('probe: the log is read');")
    logged = d.console()
    assert any("probe: the log is read" in e["message"] for e in logged), logged
    bad = [e for e in logged if e["level"] == "SEVERE" and "probe:" not in e["message"]]
    assert not bad, bad
    open_page(d, rig, "routing", ".vg-cell")

    # The first receiver, routed to the transmitter it is not on now, by a click.
    routes = list(routes_of(rig).values())
    rx = routes[0]["rx"]
    target = txs[1] if routes[0]["tx"] == txs[0] else txs[0]
    cell = ".vg-cell[data-rx='%s'][data-tx='%s']" % (rx, target)
    assert "routed" not in d.script("return document.querySelector(arguments[0]).className;", cell)
    d.click(cell)
    d.wait_script("the routed cell", "const c = document.querySelector(arguments[0]);"
                  "return c && c.classList.contains('routed');", cell)
    wait_status(d, "the route's outcome", "ok", "routed")
    marked = d.script("return document.querySelectorAll(\".vg-cell.routed[data-rx='\" + "
                      "arguments[0] + \"']\").length;", rx)
    assert marked == 1, marked
    assert routes_of(rig)[rx]["tx"] == target
    print("console routed %s to %s" % (rx, target))

    # A page on another loopback address, opened in the same browser, cannot move it back.
    other = txs[0] if target == txs[1] else txs[1]
    attack = serve_page("127.0.0.2", ATTACK_PAGE % {
        "api": json.dumps(rig.api), "body": json.dumps({"rx": rx, "tx": other})})
    try:
        d.go("http://127.0.0.2:%d/" % attack.server_port)
        results = wait_for("the attack page", lambda: (lambda r: r if "done" in r else None)(
            d.script("return window.results || [];")))
    finally:
        attack.shutdown()
    # The server answered the requests a page may send without asking (so they reached it)
    # and refused them; the preflighted one never went out.
    assert "text answered" in results and "apply answered" in results, results
    assert "json failed" in results, results
    assert routes_of(rig)[rx]["tx"] == target
    print("a page of another site routed nothing: %s" % ", ".join(results))


def case_token(rig):
    token = "a-token-of-the-test-0123456789"
    rig.simulator(1, 1)
    rig.daemon(env={"LUMETRA_API_TOKEN": token})
    rig.wait_lists({"Authorization": "Bearer " + token})
    for name, size in SIZES:
        d = rig.browser(size)
        d.go(rig.api + "/#/devices")
        d.wait_script("the token prompt", "return document.getElementById('token').open;")
        d.type("#token-input", "wrong-token-000000000")
        d.click("#token button.primary")
        # A wrong token asks again; the right one fills the lists and the stream goes live.
        d.wait_script("the prompt again", "return document.getElementById('token').open && "
                      "document.getElementById('token-text').textContent.includes('did not take');")
        # The refused token is not kept (the stream's retries would count it as wrong tries).
        assert d.script("return sessionStorage.getItem('lumetraToken');") is None
        d.type("#token-input", token)
        d.click("#token button.primary")
        d.wait_script("the lists", "return document.querySelectorAll('.dev-row').length === 2;")
        d.wait_script("the live stream", "return document.getElementById('live').textContent "
                      "=== 'Live';")
        assert d.script("return sessionStorage.getItem('lumetraToken');") == token
        assert token not in d.script("return location.href;")
        print("%s: the token was asked for and taken" % name)


# The device rows on screen, top to bottom (a hidden list's rows are not).
ROWS_SHOWN = """[...document.querySelectorAll('.dev-row')].filter((r) => r.offsetParent)
    .sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)
    .map((r) => ({mac: r.dataset.mac, text: r.innerText}))"""
SHOWN_ROWS = "return " + ROWS_SHOWN + ";"


# What of the open editor lies outside its row (the row is as tall as the list makes it).
EDITOR_CUT = """
const row = document.querySelector('.dev-row.editing').getBoundingClientRect();
return [...document.querySelectorAll('.dev-row.editing input, .dev-row.editing button')]
  .filter((e) => { const r = e.getBoundingClientRect();
                   return r.top < row.top || r.bottom > row.bottom + 0.5 || r.right > row.right + 0.5; })
  .map((e) => e.id || e.textContent);"""


# A function that lists the device rows, buttons and lists cut short at the list's side, or
# scrolling sideways.
ROWS_CUT = """() => {
const out = [];
for (const list of document.querySelectorAll('.dev-list')) {
  if (!list.offsetParent) continue;
  if (list.scrollWidth > list.clientWidth + 1) out.push('list scrolls sideways: ' + list.scrollWidth);
  const side = list.getBoundingClientRect().right;
  for (const b of list.querySelectorAll('.dev-row button, .dev-row a'))
    if (b.getBoundingClientRect().right > side + 0.5) out.push(b.closest('.dev-row').dataset.mac);
}
return out; }"""


def case_devices(rig):
    rig.simulator(3, 5)
    # One more receiver, stopped once listed.
    silent = silent_receiver(rig)
    rig.daemon()
    rig.wait_lists()
    listed = devices_of(rig)
    assert len(listed) == 9, listed
    mute = silent_record(listed)
    os.kill(silent.pid, signal.SIGSTOP)

    for label, size in SIZES:
        listed = devices_of(rig)
        d = rig.browser(size)
        open_page(d, rig, "devices", ".dev-row")
        # Every row whole inside its list: on a desk, and between a phone and a desk (a tablet
        # upright, a small laptop) the window is made as wide.
        for width in [size] + ([(768, 1024), (960, 800), size] if label == "desktop" else []):
            d.resize(width)
            d.wait_script("the rows at %dx%d" % width, "return !(" + ROWS_CUT + ")().length;")
        narrow = label == "phone"

        def show(kind):
            # Both lists are on a wide screen; a narrow one shows one at a time.
            if narrow:
                d.click("button.show-list[data-list='%s']" % kind)

        # Every device with its MAC, IP and channel as visible text.
        rows = d.script(SHOWN_ROWS)
        if narrow:
            assert len(rows) == 3, rows
            show("rx")
            rows += d.script(SHOWN_ROWS)
        assert sorted(r["mac"] for r in rows) == sorted(x["mac"] for x in listed), rows
        for x in listed:
            text = [r["text"] for r in rows if r["mac"] == x["mac"]][0]
            mac = ":".join(x["mac"][i:i + 2] for i in range(0, 12, 2))
            for part in (mac, x["ip"], str(x["channel"]), x["name"]):
                assert part in text, (label, part, text)
        check_touch_targets(d)

        # Search: by part of a receiver's MAC.
        shown = 6 if narrow else 9
        probe = [x for x in listed if x["kind"] == "rx"][1]
        d.type("#device-search", probe["mac"][-4:].lower())
        d.wait_script("the search", "return " + ROWS_SHOWN + ".length === 1;")
        d.clear("#device-search")
        d.script("document.getElementById('device-search').dispatchEvent(new Event('input'));")
        d.wait_script("all again", "return " + ROWS_SHOWN + ".length === arguments[0];",
                      shown)

        # Sort the receivers by channel, descending (a header on the desktop, a choice when
        # narrow).
        if narrow:
            d.script("const s = document.querySelectorAll('.sort-narrow select')[1];"
                     "s.value = 'channel:-1'; s.dispatchEvent(new Event('change'));")
        else:
            d.click(".dev-grid-rx button.sort[data-key='channel']")
            d.click(".dev-grid-rx button.sort[data-key='channel']")
        order = [r["mac"] for r in d.script(SHOWN_ROWS)]
        channels = {x["mac"]: x["channel"] for x in listed if x["kind"] == "rx"}
        order = [m for m in order if m in channels]
        assert len(order) == 6, order
        assert [channels[m] for m in order] == sorted(channels.values(), reverse=True), order

        # A change of name, in place: the field's result and the new name in the list.
        target = [x for x in listed if x["kind"] == "tx"][0]
        new_name = "Renamed %s" % label
        show("tx")
        d.click(".dev-row[data-mac='%s'] button.edit" % target["mac"])
        field = "#edit-%s-name" % target["mac"]
        d.wait_script("the editor", "return !!document.querySelector(arguments[0]);", field)
        # The editor's fields and buttons lie inside the row the list gives it.
        cut = d.script(EDITOR_CUT)
        assert not cut, (label, cut)
        d.clear(field)
        d.type(field, new_name)
        d.click(".dev-row.editing button.save")
        wait_status(d, "the change's result", "ok", "name sent")
        d.wait_script("the new name", "const r = document.querySelector(\".dev-row[data-mac='\" +"
                      " arguments[0] + \"']\"); return r && r.innerText.includes(arguments[1]) &&"
                      " !r.classList.contains('editing');", target["mac"], new_name)
        assert [x["name"] for x in devices_of(rig) if x["mac"] == target["mac"]] == [new_name]

        # A value lumetrad refuses: its reason is shown in the editor and nothing is sent.
        d.click(".dev-row[data-mac='%s'] button.edit" % target["mac"])
        field = "#edit-%s-channel" % target["mac"]
        d.wait_script("the editor", "return !!document.querySelector(arguments[0]);", field)
        d.clear(field)
        d.type(field, "70000")
        d.click(".dev-row.editing button.save")
        d.wait_script("the refusal", "const m = document.querySelector('.dev-row.editing "
                      ".editor-message'); return !!m && m.textContent.includes('0 to 65535');")
        assert [x["channel"] for x in devices_of(rig) if x["mac"] == target["mac"]] == \
            [target["channel"]]
        d.click(".dev-row.editing button.cancel")

        # A change the silent device never takes: the operator sees it fail.
        show("rx")
        d.click(".dev-row[data-mac='%s'] button.edit" % mute["mac"])
        field = "#edit-%s-channel" % mute["mac"]
        d.wait_script("the editor", "return !!document.querySelector(arguments[0]);", field)
        d.clear(field)
        d.type(field, "77")
        d.click(".dev-row.editing button.save")
        wait_for("the failure", lambda: (lambda s: s if "error" in s[0] and
                                         "channel failed" in s[1] else None)(
            status_line(d)), seconds=40)
        message = d.script("return document.querySelector('.dev-row.editing .editor-message')"
                           ".textContent;")
        assert "channel failed" in message, message
        assert "channel failed" in status_line(d)[1], status_line(d)
        d.click(".dev-row.editing button.cancel")
        badge = d.script("return document.querySelector(\".dev-row[data-mac='\" + arguments[0] +"
                         " \"'] .result-error\").textContent;", mute["mac"])
        assert "failed" in badge, badge
        print("%s: listed, searched, sorted, renamed; the silent device's failure shown (%s)"
              % (label, message))

    # A scan: the button waits, the progress shows, the end is told, and the silent device,
    # which the scan no longer finds, leaves the list.
    d.script("document.getElementById('view').scrollTop = 0;")
    d.click("#scan")
    d.wait_script("the scan running", "return document.getElementById('scan').disabled && "
                  "!document.querySelector('.scan progress').hidden;", seconds=5)
    wait_status(d, "the scan's end", "ok", "Scan done")
    assert not d.script("return document.getElementById('scan').disabled;")
    d.wait_script("the silent device gone", "return document.querySelector("
                  "\"button.show-list[data-list='rx']\").textContent === 'Receivers (5)' && "
                  "!document.querySelector(\".dev-row[data-mac='\" + arguments[0] + \"']\");",
                  mute["mac"])


def case_routing(rig):
    rig.simulator(12, 40)
    silent = silent_receiver(rig)
    rig.daemon()
    rig.wait_lists()
    listed = devices_of(rig)
    txs = [x for x in listed if x["kind"] == "tx"]
    rxs = [x for x in listed if x["kind"] == "rx"]
    mute = silent_record(rxs)
    answering = [x for x in rxs if x is not mute]
    os.kill(silent.pid, signal.SIGSTOP)

    def other_tx(rx_mac):
        now = routes_of(rig)[rx_mac]["channel"]
        return [t for t in txs if t["channel"] != now][0]

    # The desktop: the matrix.
    d = rig.browser(DESKTOP)
    open_page(d, rig, "routing", ".vg-cell")
    check_touch_targets(d)
    # Only what is in view is drawn, and the headers stay in view when scrolled.
    cells = d.script("return document.querySelectorAll('.vg-cell').length;")
    assert 0 < cells < 41 * 12 / 2, cells
    d.script("document.querySelector('.vgrid').scrollTop = 1000;")
    d.wait_script("the scrolled rows", "return [...document.querySelectorAll('.vg-rowhead')]"
                  ".some((h) => !h.hidden && h.getAttribute('aria-rowindex') > 20);")
    tops = d.script("""const g = document.querySelector('.vgrid').getBoundingClientRect();
        const h = [...document.querySelectorAll('.vg-colhead')].find((e) => !e.hidden);
        return [g.top, h.getBoundingClientRect().top];""")
    assert abs(tops[0] - tops[1]) < 3, tops
    d.script("document.querySelector('.vgrid').scrollLeft = 800;")
    d.wait_script("the scrolled columns", "return [...document.querySelectorAll('.vg-colhead')]"
                  ".some((h) => h.getAttribute('aria-colindex') > 8);")
    lefts = d.script("""const g = document.querySelector('.vgrid').getBoundingClientRect();
        const h = document.querySelector('.vg-rowhead');
        return [g.left, h.getBoundingClientRect().left];""")
    assert abs(lefts[0] - lefts[1]) < 3, lefts
    d.script("const g = document.querySelector('.vgrid'); g.scrollTop = 0; g.scrollLeft = 0;")

    # By keyboard: the grid takes the focus; arrows move, Enter routes.
    rx0 = answering[0]
    row = rxs.index(rx0)
    goal = other_tx(rx0["mac"])
    col = [t["mac"] for t in txs].index(goal["mac"])
    d.script("document.querySelector('.vgrid').focus();")
    # Down twice, Up twice, Home, Down x row, Right x col, Enter.
    d.keys("\ue015\ue015\ue013\ue013\ue011" + "\ue015" * row + "\ue014" * col + "\ue007")
    cell = ".vg-cell[data-rx='%s'][data-tx='%s']" % (rx0["mac"], goal["mac"])
    d.wait_script("the routed cell", "const c = document.querySelector(arguments[0]);"
                  "return c && c.classList.contains('routed') && c.classList.contains('active');",
                  cell)
    assert routes_of(rig)[rx0["mac"]]["channel"] == goal["channel"]

    # The silent receiver: its cell shows the failure, and so does the status line.
    goal = other_tx(mute["mac"])
    d.type("#rx-filter", mute["mac"][-6:].lower())
    d.wait_script("the filtered rows", "return [...document.querySelectorAll('.vg-rowhead')]"
                  ".filter((h) => !h.hidden).length === 1;")
    cell = ".vg-cell[data-rx='%s'][data-tx='%s']" % (mute["mac"], goal["mac"])
    d.click(cell)
    d.wait_script("the pending cell", "const c = document.querySelector(arguments[0]);"
                  "return c && /pending|failed/.test(c.className);", cell, seconds=5)
    wait_for("the failed cell", lambda: "failed" in d.script(
        "return document.querySelector(arguments[0]).className;", cell), seconds=40)
    assert "error" in status_line(d)[0], status_line(d)
    d.clear("#rx-filter")
    d.script("document.getElementById('rx-filter').dispatchEvent(new Event('input'));")

    # A route made by another client shows up from the event stream.
    rx1 = answering[1]
    goal = other_tx(rx1["mac"])
    status, reply = http("POST", rig.api + "/api/v1/routes", {"rx": rx1["mac"], "tx": goal["mac"]})
    assert status == 200, (status, reply)
    cell = ".vg-cell[data-rx='%s'][data-tx='%s']" % (rx1["mac"], goal["mac"])
    d.wait_script("the live route", "const c = document.querySelector(arguments[0]);"
                  "return c && c.classList.contains('routed');", cell)
    print("desktop: routed by keyboard, a silent receiver shown failed, a route seen live")

    # The phone: a list and a picker.
    p = rig.browser(PHONE)
    open_page(p, rig, "routing", ".route-row")
    assert p.script("return document.querySelectorAll('.vg-cell').length;") == 0
    # Scrolled down and back, the rows still stand in the document in their order (Tab goes
    # down the list), and only some of the 41 are drawn.
    for top in (1500, 700, 0):
        p.script("document.querySelector('.route-list').scrollTop = arguments[0];", top)
        p.wait_script("the scroll drawn", "return new Promise((r) => requestAnimationFrame(() => "
                      "requestAnimationFrame(() => r(true))));")
    tops = p.script("return [...document.querySelectorAll('.route-row')].map((r) => "
                    "r.getBoundingClientRect().top);")
    assert tops == sorted(tops) and 0 < len(tops) < 41, tops
    rx2 = answering[2]
    goal = other_tx(rx2["mac"])
    check_touch_targets(p)
    p.click("button.pick[data-rx='%s']" % rx2["mac"])
    p.wait_script("the picker", "return !!document.querySelector('dialog.picker[open]');")
    check_touch_targets(p)
    p.type("#picker-search", goal["mac"][-4:].lower())
    p.wait_script("the search", "return [...document.querySelectorAll('.picker-option')]"
                  ".filter((b) => !b.hidden).length === 1;")
    p.click(".picker-option[data-tx='%s']" % goal["mac"])
    p.wait_script("the row's new transmitter", "const b = document.querySelector("
                  "\"button.pick[data-rx='\" + arguments[0] + \"']\"); return b && "
                  "b.textContent.includes(arguments[1]) && !/pending|failed/.test(b.className);",
                  rx2["mac"], goal["name"])
    assert routes_of(rig)[rx2["mac"]]["channel"] == goal["channel"]
    print("phone: routed through the picker")


def case_modes(rig):
    rig.simulator(3, 6, extra=["--demo-modes", rig.env["LUMETRA_MODE_FILE"]])
    silent = silent_receiver(rig)
    rig.daemon()
    rig.wait_lists()
    demo = rig.get("/api/v1/modes")[1]["modes"]
    assert len(demo) >= 2, demo
    # A mode that the silent receiver will not take: stored with its channel now, the
    # receiver moved while it answers, then silent.
    mute = silent_record(devices_of(rig))
    assert http("PUT", rig.api + "/api/v1/modes/Unreachable", {})[0] == 200
    tx = [x for x in devices_of(rig) if x["kind"] == "tx" and x["channel"] != mute["channel"]][0]
    assert http("POST", rig.api + "/api/v1/routes", {"rx": mute["mac"], "tx": tx["mac"]})[0] == 200
    os.kill(silent.pid, signal.SIGSTOP)

    for label, size in SIZES:
        d = rig.browser(size)
        open_page(d, rig, "modes", ".mode-button")
        # Store the routing as it is under a new name.
        stored = "Evening " + label
        d.type("#mode-name", stored)
        d.click("#mode-store")
        wait_status(d, "the stored mode", "ok", "Stored the mode")
        assert stored in rig.get("/api/v1/modes")[1]["modes"]
        d.wait_script("the mode shown", "return document.getElementById('mode-detail')"
                      ".textContent.includes(arguments[0]);", stored)
        # The same name again asks first; Cancel keeps the mode as it was.
        d.type("#mode-name", stored)
        d.click("#mode-store")
        assert "Replace" in answer_confirm(d, False)

        # Apply the other demo mode: a preview of the changes, then they are made.
        name = demo[1] if label == "desktop" else demo[0]
        d.click(".mode-button[data-mode='%s']" % name)
        d.wait_script("the mode's rows", "return document.querySelectorAll('.mode-rows .mode-row')"
                      ".length > 0 && document.getElementById('mode-detail').textContent"
                      ".includes(arguments[0]);", name)
        check_touch_targets(d)
        # Each name, MAC and channel of the mode shown whole.
        cut = d.script("return [...document.querySelectorAll('.mode-rows .mode-row span')]"
                       ".filter((s) => s.offsetParent && s.scrollWidth > s.clientWidth)"
                       ".map((s) => s.textContent);")
        assert not cut, (label, cut)
        d.click("#mode-apply")
        d.wait_script("the preview", "return document.getElementById('confirm').open;")
        check_touch_targets(d)
        preview = d.script("return document.getElementById('confirm-text').innerText;")
        assert "would change" in preview and "\u2192" in preview, preview
        before = devices_of(rig)
        d.click("#confirm-ok")
        wait_status(d, "the applied mode", "ok", "Applied")
        after = devices_of(rig)
        assert before != after
        # Applying again has nothing left to change.
        d.click("#mode-apply")
        wait_status(d, "nothing to change", "ok", "nothing to send")

        # Delete the stored one, after a question.
        d.click(".mode-button[data-mode='%s']" % stored)
        d.wait_script("the mode shown", "return document.getElementById('mode-detail')"
                      ".textContent.includes(arguments[0]);", stored)
        d.click("#mode-delete")
        answer_confirm(d, True)
        wait_status(d, "the deleted mode", "ok", "Deleted")
        assert stored not in rig.get("/api/v1/modes")[1]["modes"]
        d.wait_script("the list without it", "return !document.querySelector("
                      "\".mode-button[data-mode='\" + arguments[0] + \"']\");", stored)
        print("%s: stored, asked before a replace, applied %s after its preview, deleted"
              % (label, name))

    # The mode the silent receiver does not take: the page says which device failed.
    d.click(".mode-button[data-mode='Unreachable']")
    d.wait_script("the mode shown", "return document.getElementById('mode-detail')"
                  ".textContent.includes('Unreachable');")
    d.click("#mode-apply")
    d.wait_script("the preview", "return document.getElementById('confirm').open;")
    assert mute["name"] in d.script("return document.getElementById('confirm-text').innerText;")
    d.click("#confirm-ok")
    wait_for("the failure", lambda: (lambda s: s if "error" in s[0] else None)(status_line(d)),
             seconds=40)
    outcome = d.script("return document.getElementById('mode-outcome').innerText;")
    assert "1 failed" in outcome and mute["name"] in outcome and "channel not taken" in outcome, \
        outcome
    print("phone: the silent receiver's failure shown: %s" % outcome.replace("\n", " "))


def case_live(rig):
    rig.simulator(2, 2)
    api = rig.daemon()
    rig.wait_lists()
    port = int(api.rsplit(":", 1)[1])
    target = [x for x in devices_of(rig) if x["kind"] == "rx"][0]
    d = rig.browser(PHONE)
    open_page(d, rig, "devices", ".dev-row")
    d.wait_script("the live stream", "return document.getElementById('live').textContent === 'Live';")

    # lumetrad stops; the device is renamed meanwhile; lumetrad starts again on the same port.
    rig.api_process.terminate()
    rig.api_process.wait(timeout=10)
    d.wait_script("the stream lost", "return document.getElementById('live').textContent "
                  "=== 'Reconnecting…';")
    rig.tool("name", target["mac"], "Renamed while away")
    rig.daemon(port=port)
    rig.wait_lists()
    d.wait_script("the stream back", "return document.getElementById('live').textContent === 'Live';")
    d.wait_script("the new name", "const r = document.querySelector(\".dev-row[data-mac='\" + "
                  "arguments[0] + \"']\"); return r && r.innerText.includes('Renamed while away');",
                  target["mac"])

    # Again, with an event seen before the stop: the stream resumes from its id, and the new
    # server answers with "resync".
    rx = [x for x in devices_of(rig) if x["kind"] == "rx"][1]
    tx = [x for x in devices_of(rig) if x["kind"] == "tx" and x["channel"] != rx["channel"]][0]
    assert http("POST", rig.api + "/api/v1/routes", {"rx": rx["mac"], "tx": tx["mac"]})[0] == 200
    d.wait_script("the route's event", "const r = document.querySelector(\".dev-row[data-mac='\""
                  " + arguments[0] + \"']\"); return r && r.innerText.includes('Channel ' + "
                  "arguments[1]);", rx["mac"], tx["channel"])
    d.script("window.lumetra.events.on('resync', () => { window.resynced = true; });")
    rig.api_process.terminate()
    rig.api_process.wait(timeout=10)
    rig.tool("name", target["mac"], "Renamed again")
    rig.daemon(port=port)
    rig.wait_lists()
    d.wait_script("the resync", "return window.resynced === true;")
    d.wait_script("the second name", "const r = document.querySelector(\".dev-row[data-mac='\" + "
                  "arguments[0] + \"']\"); return r && r.innerText.includes('Renamed again');",
                  target["mac"])
    print("the page reconnected, read the lists again and showed the new names")


def case_status(rig):
    """lumetrad's status watch (a read each second) under the open Device page: the device
    stops answering (SIGSTOP) and the page tells it after the missed reads, without a reload;
    it answers again and the page shows its status again."""
    sim = rig.simulator(1, 1)
    rig.daemon(["--status-every", "1"])
    rig.wait_lists()
    tx = [x for x in devices_of(rig) if x["kind"] == "tx"][0]
    d = rig.browser(DESKTOP)
    d.go(rig.api + "/#/device/" + tx["mac"])
    d.wait_script("the status read", "return document.getElementById('status-link')"
                  ".textContent === 'Link Up';")
    d.wait_script("the live stream", "return document.getElementById('live').textContent === 'Live';")
    d.script("window.pageMark = 1;")  # gone if the page were loaded again
    with held(sim):
        d.wait_script("offline shown", "return document.getElementById('status-result')"
                      ".textContent.includes('does not answer');", seconds=40)
        assert d.script("return document.getElementById('status-link').textContent;") == "\u2013"
    d.wait_script("online again", "return document.getElementById('status-link').textContent "
                  "=== 'Link Up' && document.getElementById('status-result').textContent"
                  ".startsWith('As of');", seconds=20)
    assert d.script("return window.pageMark;") == 1
    print("the Device page showed the device offline and online again from status events")


# The visible "remote" marks inside the elements a selector finds, by the element's own key.
REMOTE_MARKS = """
return [...document.querySelectorAll(arguments[0])].filter((e) => e.offsetParent).map((e) => {
  // Shown whole: not cut off by the line it sits in (a header's line ends in an ellipsis).
  const m = [...e.querySelectorAll('.remote-mark')].filter((x) => {
    const r = x.getBoundingClientRect(), p = x.parentElement.getBoundingClientRect();
    return x.offsetParent && r.width > 0 && r.height > 0 && r.left >= p.left - 0.5 &&
        r.right <= p.right + 0.5;
  });
  return [e.dataset[arguments[1]] || e.innerText.replace(/\\s+/g, ' ').trim(),
          m.map((x) => x.textContent).join()];
});"""


def case_remote(rig):
    """Devices found outside lumetrad's own subnet (lumetrad's /16 ends at 127.0.255.255; the
    receivers are past it, found by the routed range's search) carry a visible "remote" mark in
    the Devices lists, the routing matrix and list and on the Device page; the others none."""
    rig.simulator(2, 2, first_ip="127.0.255.253")
    rig.daemon(["--subnet", "127.1.0.0/24"], mask="255.255.0.0")
    rig.wait_lists()
    listed = devices_of(rig)
    remote = {x["mac"] for x in listed if x["remote"]}
    assert remote == {x["mac"] for x in listed if x["kind"] == "rx"} and len(remote) == 2, listed
    for label, size in SIZES:
        d = rig.browser(size)
        open_page(d, rig, "devices", ".dev-row")
        if label == "phone":  # one list at a time: the receivers' too
            marks = d.script(REMOTE_MARKS, "#view .dev-row", "mac")
            d.click("button.show-list[data-list='rx']")
            d.wait_script("the receivers' list", "return [...document.querySelectorAll("
                          "'#view .dev-row')].some((r) => r.offsetParent && "
                          "arguments[0].includes(r.dataset.mac));", sorted(remote))
            marks += d.script(REMOTE_MARKS, "#view .dev-row", "mac")
        else:
            marks = d.script(REMOTE_MARKS, "#view .dev-row", "mac")
        assert sorted(marks) == sorted([m, "remote" if m in remote else ""]
                                       for m in {x["mac"] for x in listed}), (label, marks)
        # Each address whole in its cell, the mark too (no ellipsis takes their end).
        cut = d.script("return [...document.querySelectorAll('#view .dev-row .col-ip')]"
                       ".filter((c) => c.offsetParent && c.scrollWidth > c.clientWidth)"
                       ".map((c) => c.textContent);")
        assert not cut, (label, cut)
        if label == "desktop":
            open_page(d, rig, "routing", ".vg-cell")
            rows = d.script(REMOTE_MARKS, "#view .vg-rowhead", "none")
            cols = d.script(REMOTE_MARKS, "#view .vg-colhead", "none")
            assert len(rows) == 2 and all(m == "remote" for _, m in rows), rows
            assert len(cols) == 2 and all(m == "" for _, m in cols), cols
        else:
            open_page(d, rig, "routing", ".route-row")
            rows = d.script(REMOTE_MARKS, "#view .route-row", "rx")
            assert sorted(rows) == sorted([m, "remote"] for m in remote), rows
        for x in listed:
            d.go(rig.api + "/#/device/" + x["mac"])
            want = "remote (outside lumetrad's subnet)" if x["mac"] in remote else "local"
            d.wait_script("the subnet on the device page", "const e = document.querySelector("
                          "\"[data-field='subnet']\"); return e && e.offsetParent && "
                          "e.textContent === arguments[0];", want)
    print("remote marks shown for %d of %d devices at both sizes" % (len(remote), len(listed)))


CASES = {"security": case_security, "token": case_token, "devices": case_devices,
         "routing": case_routing, "modes": case_modes, "live": case_live, "status": case_status,
         "remote": case_remote}


def main():
    case = CASES[sys.argv[1]]
    return run_with_rig(sys.argv[2:5], lambda rig: case(rig) or 0)


if __name__ == "__main__":
    sys.exit(main())
