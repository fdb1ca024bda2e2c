#!/usr/bin/env python3
"""The browser console in headless Chromium (WebDriver) against lumetrad and the simulator:

  panel_first_paint_ms_2000  navigation to the device list drawn, 2,000 devices listed (median)
  panel_route_click_ms_2000  a click in the matrix to its cell showing the new route (median;
                             the route is made on the simulated receiver)
  panel_dom_nodes_10000      elements in the document of the routing page, 10,000 devices
  panel_first_paint_ms_10000 as panel_first_paint_ms_2000 with 10,000 devices (median)
  panel_search_ms_10000      a search typed into the device list of 10,000 to the filtered lists
                             drawn (median of 5 searches)
  panel_scroll_frame_ms_10000  the longest frame while the matrix of 5,000 x 5,000 is scrolled
                             a screen at a time (down and right, 40 steps, one a frame)

usage: panel_bench.py BINDIR  (lumetrad and lumetra-devsim in it; prints `metric NAME VALUE UNIT`)
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "api"))
from panel_harness import DESKTOP, Rig, have_browser  # noqa: E402

# Before any of the page's own code: the time at which the first device row is on screen (the
# frame after it was added).
PAINT_PROBE = """
window.__firstRow = null;
new MutationObserver(function (list, observer) {
  if (document.querySelector('.dev-row')) {
    observer.disconnect();
    requestAnimationFrame(() => { window.__firstRow = performance.now(); });
  }
}).observe(document, {childList: true, subtree: true});
"""

# A click on the cell (rx row, tx column) and the time until that cell shows "routed".
ROUTE_CLICK = """
const [rx, tx, done] = arguments;
const cell = document.querySelector(".vg-cell[data-rx='" + rx + "'][data-tx='" + tx + "']");
if (!cell) { done(-1); return; }
const t0 = performance.now();
const observer = new MutationObserver(() => {
  if (cell.classList.contains('routed') && cell.dataset.rx === rx && cell.dataset.tx === tx) {
    observer.disconnect();
    done(performance.now() - t0);
  }
});
observer.observe(cell, {attributes: true, attributeFilter: ['class']});
cell.click();
setTimeout(() => { observer.disconnect(); done(-2); }, 10000);
"""


# Scrolls the matrix a screen a frame and answers the longest time between frames.
SCROLL = """
const done = arguments[0];
const g = document.querySelector('.vgrid');
let last = performance.now(), longest = 0, steps = 0;
function step() {
  const now = performance.now();
  longest = Math.max(longest, now - last);
  last = now;
  if (steps++ === 40) { done(longest); return; }
  g.scrollTop += g.clientHeight;
  g.scrollLeft += g.clientWidth / 2;
  requestAnimationFrame(step);
}
requestAnimationFrame(() => { last = performance.now(); requestAnimationFrame(step); });
"""


# Types a search and answers the time until the next frame after the lists are filtered.
SEARCH = """
const [text, done] = arguments;
const input = document.getElementById('device-search');
const t0 = performance.now();
input.value = text;
input.dispatchEvent(new Event('input'));
requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
"""


def metric(name, value, unit):
    print("metric %s %.6g %s" % (name, value, unit), flush=True)


def first_paint(d, rig, runs):
    d.call("POST", "/goog/cdp/execute", {"cmd": "Page.addScriptToEvaluateOnNewDocument",
                                         "params": {"source": PAINT_PROBE}})
    times = []
    for _ in range(runs):
        d.go("about:blank")
        d.go(rig.api + "/#/devices")
        t = d.wait_script("the device list", "return window.__firstRow;", seconds=60)
        times.append(t)
    return statistics.median(times)


def network(bindir, tx, rx):
    rig = Rig(os.path.join(bindir, "lumetrad"), os.path.join(bindir, "lumetra-devsim"))
    rig.simulator(tx, rx)
    rig.daemon(["--status-every", "0"])
    rig.wait_lists()
    count = len(rig.get("/api/v1/devices")[1]["devices"])
    assert count == tx + rx, "lumetrad listed %d of %d devices" % (count, tx + rx)
    return rig


def main():
    bindir = sys.argv[1]
    if not have_browser():
        print("chromium or chromedriver is not installed", file=sys.stderr)
        return 1

    rig = network(bindir, 1000, 1000)
    try:
        d = rig.browser(DESKTOP)
        metric("panel_first_paint_ms_2000", first_paint(d, rig, 7), "ms")
        d.go(rig.api + "/#/routing")
        d.wait_script("the matrix", "return document.querySelectorAll('.vg-cell').length > 0;")
        routes = rig.get("/api/v1/routes")[1]["routes"]
        txs = [x for x in rig.get("/api/v1/devices")[1]["devices"] if x["kind"] == "tx"]
        # The first columns are in view; each click moves a receiver to one it is not on.
        times = []
        for r in routes[:15]:
            goal = [t for t in txs[:4] if t["channel"] != r["channel"]][0]
            t = d.call("POST", "/execute/async", {"script": ROUTE_CLICK,
                                                  "args": [r["rx"], goal["mac"]]})
            assert t >= 0, "the cell of %s did not show its route (%s)" % (r["rx"], t)
            times.append(t)
        metric("panel_route_click_ms_2000", statistics.median(times), "ms")
    finally:
        rig.stop()

    rig = network(bindir, 5000, 5000)
    try:
        d = rig.browser(DESKTOP)
        metric("panel_first_paint_ms_10000", first_paint(d, rig, 3), "ms")
        times = []
        for text in ("rx 1", "", "lab", "02:25", ""):
            times.append(d.call("POST", "/execute/async", {"script": SEARCH, "args": [text]}))
        metric("panel_search_ms_10000", statistics.median(times), "ms")
        d.go(rig.api + "/#/routing")
        d.wait_script("the matrix", "return document.querySelectorAll('.vg-cell').length > 0;")
        metric("panel_dom_nodes_10000",
               d.script("return document.getElementsByTagName('*').length;"), "elements")
        metric("panel_scroll_frame_ms_10000",
               d.call("POST", "/execute/async", {"script": SCROLL, "args": []}), "ms")
        metric("panel_dom_nodes_10000_scrolled",
               d.script("return document.getElementsByTagName('*').length;"), "elements")
    finally:
        rig.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
