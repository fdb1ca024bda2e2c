#!/usr/bin/env python3
"""Pictures of the browser console's pages at desktop (1024x768) and phone (390x844) width, in
headless Chromium against lumetrad and simulated devices on loopback.

usage: panel_screenshots.py BINDIR OUTDIR   (writes OUTDIR/console-PAGE-desktop.png, ...-phone.png)
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "api"))
from panel_harness import DESKTOP, PHONE, Rig, have_browser  # noqa: E402


def frames(d):
    # Two frames drawn after the last change.
    d.wait_script("the frames", "return new Promise((r) => requestAnimationFrame(() => "
                  "requestAnimationFrame(() => r(true))));")


def settle(d):
    # The live stream connected, and the page drawn since.
    d.wait_script("the page", "return document.getElementById('live').textContent === 'Live';")
    frames(d)


def shown(d, what, css):
    d.wait_script(what, "return !!document.querySelector(arguments[0]);", css)
    frames(d)


def main():
    bindir, out = sys.argv[1], sys.argv[2]
    if not have_browser():
        print("chromium or chromedriver is not installed", file=sys.stderr)
        return 1
    os.makedirs(out, exist_ok=True)
    rig = Rig(os.path.join(bindir, "lumetrad"), os.path.join(bindir, "lumetra-devsim"))
    try:
        # All receivers but the first three lie past lumetrad's /16, in a routed range it
        # searches: they show the "remote" mark.
        rig.simulator(8, 24, first_ip="127.0.255.244",
                      extra=["--demo-modes", rig.env["LUMETRA_MODE_FILE"]])
        rig.daemon(["--status-every", "0", "--subnet", "127.1.0.0/24"], mask="255.255.0.0")
        rig.wait_lists()
        receivers = [x for x in rig.get("/api/v1/devices")[1]["devices"] if x["kind"] == "rx"]
        rx = receivers[1]
        far = ([x for x in receivers if x["remote"]] or [rx])[0]
        modes = rig.get("/api/v1/modes")[1]["modes"]
        for label, size in (("desktop", DESKTOP), ("phone", PHONE)):
            d = rig.browser(size)

            def shot(page):
                path = os.path.join(out, "console-%s-%s.png" % (page, label))
                d.screenshot(path)
                print("wrote " + path)

            d.go(rig.api + "/#/devices")
            settle(d)
            shot("devices")
            if label == "phone":
                d.click("button.show-list[data-list='rx']")
            d.click(".dev-row[data-mac='%s'] button.edit" % rx["mac"])
            shown(d, "the editor", ".dev-row.editing")
            shot("device-change")
            d.go(rig.api + "/#/routing")
            settle(d)
            shot("routing")
            if label == "phone":
                d.click("button.pick[data-rx='%s']" % rx["mac"])
                shown(d, "the picker", "dialog.picker[open] .picker-option")
                shot("routing-picker")
            d.go(rig.api + "/#/modes")
            settle(d)
            shown(d, "the modes", ".mode-button")
            d.click(".mode-button[data-mode='%s']" % modes[0])
            shown(d, "the mode's rows", ".mode-rows .mode-row")
            shot("modes")
            d.click("#mode-apply")
            shown(d, "the preview", "#confirm[open] .preview-list li")
            shot("mode-preview")
            d.click("#confirm-cancel")
            d.go(rig.api + "/#/device/" + far["mac"])
            d.wait_script("the device's page", "const ip = document.querySelector('#address-ip');"
                          "return !!document.querySelector('#setup-name') && ip && ip.value;")
            settle(d)
            shot("device")
            # The site page with the differences of a file that renames one receiver.
            status, site = rig.get("/api/v1/site")
            site["devices"][-1]["name"] = "Renamed in the file"
            path = os.path.join(rig.workdir, "site-%s.json" % label)
            with open(path, "w", encoding="utf-8") as f:
                json.dump(site, f)
            d.go(rig.api + "/#/site")
            settle(d)
            d.type("#site-file", path)
            d.click("#site-check")
            d.wait_script("the differences", "return !!document.querySelector('#site-changes tr');")
            shot("site")
    finally:
        rig.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
