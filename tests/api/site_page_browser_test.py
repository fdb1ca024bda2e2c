#!/usr/bin/env python3
"""The browser console's Site page in headless Chromium, at 1024x768 and at 390x844, against
lumetrad and simulated devices on loopback: the site file downloaded as a file (the same as GET
/api/v1/site gives), an edited copy chosen for import with its differences shown and nothing
sent, the confirmation cancelled (nothing sent) and then given (the device takes the change),
and an import to devices that do not answer (each failure in the table and the status line);
at desktop size also a download from devices that do not answer (what was not read is named,
and the file is still to be had). Exit 77 (skipped) when Chromium is not installed.

usage: site_page_browser_test.py LUMETRAD LUMETRA_DEVSIM LUMETRACTL [SCREENSHOT_DIR]
"""
import json
import os
import sys
import time

import panel_harness as h
from page_checks import answer_confirm, layout_problems, status_line, text, wait_text

# A name that would be markup if inserted as HTML, running right to left in part.
NEW_NAME = "<i>Hall</i> \u05e9\u05dc\u05d5\u05dd %s"


def downloaded(folder, seconds=20):
    def done():
        names = [n for n in os.listdir(folder) if n.endswith(".json")]
        return names if names and not any(n.endswith(".crdownload") for n in os.listdir(folder)) \
            else None
    names = h.wait_for("the downloaded file", done, seconds)
    assert len(names) == 1, names
    with open(os.path.join(folder, names[0]), encoding="utf-8") as f:
        return names[0], json.load(f)


def listed_name(rig, mac):
    return [d["name"] for d in rig.get("/api/v1/devices")[1]["devices"] if d["mac"] == mac][0]


def check_site_page(rig, driver, rx, shots, tag):
    api = rig.api
    folder = os.path.join(rig.workdir, "downloads-" + tag)
    os.mkdir(folder)
    driver.call("POST", "/goog/cdp/execute", {"cmd": "Browser.setDownloadBehavior", "params": {
        "behavior": "allow", "downloadPath": folder}})
    driver.go(api + "/#/site")
    driver.wait_script("the site page", "return !!document.querySelector('#site-check');")
    problems = layout_problems(driver)
    assert not problems, (tag, problems)

    # The file as lumetrad gives it, saved under a name of its own.
    driver.click("#site-download-button")
    wait_text(driver, "the download", "#site-download-result", "2 devices downloaded")
    name, site = downloaded(folder)
    assert name.startswith("lumetra-site-"), name
    assert site == rig.get("/api/v1/site")[1], site

    # An edited copy: one device's new name; only the receiver (the transmitter is not in it).
    new_name = NEW_NAME % tag
    edited = dict(site, devices=[dict(d, name=new_name) for d in site["devices"]
                                 if d["mac"] == rx])
    path = os.path.join(rig.workdir, "edited-%s.json" % tag)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(edited, f, ensure_ascii=False)
    before = listed_name(rig, rx)
    driver.type("#site-file", path)
    driver.click("#site-check")
    wait_text(driver, "the differences", "#site-import-result", "1 change on 1 device")
    rows = driver.script("""
        return [...document.querySelectorAll('#site-changes tbody tr')].map((r) => ({
          mac: r.dataset.mac, field: r.dataset.field,
          cells: [...r.cells].map((c) => c.textContent),
          names: [...r.querySelectorAll('bdi')].map((b) => b.textContent)}));""")
    assert len(rows) == 1 and rows[0]["mac"] == rx and rows[0]["field"] == "name", rows
    assert rows[0]["cells"][2:] == [before, new_name] and rows[0]["names"] == [before], rows
    assert driver.script("return !document.querySelector('#site-changes i');")
    assert "not in the file" in text(driver, "#site-notes")
    assert listed_name(rig, rx) == before  # a dry run sends nothing
    if shots:
        driver.screenshot(os.path.join(shots, "site-%s-differences.png" % tag))

    # Cancelled, nothing goes; confirmed, the device takes it.
    driver.click("#site-apply")
    asked = answer_confirm(driver, False)
    assert "Send 1 change to 1 device" in asked, asked
    assert listed_name(rig, rx) == before
    driver.click("#site-apply")
    answer_confirm(driver, True)
    wait_text(driver, "the import", "#site-import-result", "Import done")
    cells = driver.script("return [...document.querySelectorAll('#site-changes tbody td')]"
                          ".map((c) => c.textContent);")
    assert cells[-1] == "sent", cells
    assert listed_name(rig, rx) == new_name
    return edited


def failed_import(rig, driver, sim, edited, shots, tag):
    """Back to the old name, checked while the devices answer, then sent while they do not:
    the failure is in the table, next to the buttons and in the status line."""
    rx = edited["devices"][0]["mac"]
    status, site = rig.get("/api/v1/site")
    back = dict(site, devices=[dict(d, name="Back " + tag) for d in site["devices"]
                               if d["mac"] == rx])
    path = os.path.join(rig.workdir, "back-%s.json" % tag)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(back, f, ensure_ascii=False)
    driver.type("#site-file", path)
    driver.click("#site-check")
    wait_text(driver, "the differences", "#site-import-result", "1 change on 1 device")
    with h.held(sim):
        driver.click("#site-apply")
        answer_confirm(driver, True)
        failure = wait_text(driver, "the failed import", "#site-import-result", "Import failed",
                            seconds=40)
    assert "did not take the file" in failure, failure
    shown = status_line(driver)
    assert "error" in shown[0] and "Import failed" in shown[1], shown
    cells = driver.script("return [...document.querySelectorAll('#site-changes tbody td')]"
                          ".map((c) => c.textContent);")
    assert cells[-1] == "failed", cells
    assert "no answer" in text(driver, "#site-notes")
    assert driver.script("return !document.querySelector('#site-check').disabled;")
    if shots:
        driver.screenshot(os.path.join(shots, "site-%s-failed.png" % tag))


def unread_download(rig, driver, sim):
    """A download while the devices do not answer: what could not be read is named, and the
    file is still to be had, its unread settings empty."""
    folder = os.path.join(rig.workdir, "downloads-unread")
    os.mkdir(folder)
    driver.call("POST", "/goog/cdp/execute", {"cmd": "Browser.setDownloadBehavior", "params": {
        "behavior": "allow", "downloadPath": folder}})
    with h.held(sim):
        driver.click("#site-download-button")
        failure = wait_text(driver, "the failed download", "#site-download-result",
                            "Download failed", seconds=40)
    assert "could not be read" in failure, failure
    assert os.listdir(folder) == []
    unread = text(driver, "#site-unread")
    assert unread.count(":") >= 2 * 5, unread  # both devices, each with its MAC and request
    driver.click("#site-download-anyway")
    name, site = downloaded(folder)
    assert len(site["devices"]) == 2 and all(d["address"] is None for d in site["devices"]), site
    assert "empty in it" in text(driver, "#site-download-result")


def forced_import(rig, driver, rx, shots):
    """A file that gives the receiver an address another listed device holds: refused, with
    "Apply anyway" offered; cancelled, nothing goes; confirmed, the receiver takes it."""
    other = rig.simulator(1, 0, first_ip="127.0.3.1", seed=2)
    h.http("POST", rig.api + "/api/v1/scan", {})
    h.wait_for("the third device listed",
               lambda: len(rig.get("/api/v1/devices")[1]["devices"]) == 3, seconds=30)
    status, site = rig.get("/api/v1/site")
    taken = [d for d in site["devices"] if d["mac"] != rx and d["address"]["ip"] == "127.0.3.1"]
    assert taken, site
    # Gone from the network, it stays in the lists until the next scan: its address is free.
    other.terminate()
    other.wait()
    moved = dict(site, devices=[dict(d, address=dict(d["address"], ip="127.0.3.1"))
                                for d in site["devices"] if d["mac"] == rx])
    path = os.path.join(rig.workdir, "forced.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(moved, f, ensure_ascii=False)
    before = rig.get("/api/v1/devices/%s/address" % rx)[1]
    driver.type("#site-file", path)
    driver.click("#site-check")
    refused = wait_text(driver, "the refusal", "#site-import-result", "Checking the file failed")
    assert "127.0.3.1" in refused, refused
    assert driver.script("return !document.querySelector('#site-force').hidden && "
                         "document.querySelector('#site-apply').hidden;")
    driver.click("#site-force")
    asked = answer_confirm(driver, False)
    assert "Send 1 change to 1 device although" in asked and "127.0.3.1" in asked, asked
    assert rig.get("/api/v1/devices/%s/address" % rx)[1] == before
    if shots:
        driver.click("#site-force")
        driver.wait_script("the confirmation", "return document.getElementById('confirm').open;")
        driver.screenshot(os.path.join(shots, "site-force-confirm.png"))
        answer_confirm(driver, True)
    else:
        driver.click("#site-force")
        answer_confirm(driver, True)
    shown = wait_text(driver, "the forced import", "#site-import-result", "Import ", seconds=40)
    assert "Import done" in shown, shown
    rows = driver.script("return [...document.querySelectorAll('#site-changes tbody tr')]"
                         ".map((r) => [r.dataset.mac, r.cells[3].textContent, "
                         "r.cells[4].textContent]);")
    assert [r for r in rows if r[1] == "127.0.3.1"] and all(r[0] == rx for r in rows), rows


def run(rig, shots):
    sim = rig.simulator(1, 1)
    rig.daemon(["--status-every", "0"])
    rig.wait_lists()
    rx = [d["mac"] for d in rig.get("/api/v1/devices")[1]["devices"] if d["kind"] == "rx"][0]
    for size, tag in [(h.DESKTOP, "desktop"), (h.PHONE, "phone")]:
        started = time.monotonic()
        driver = rig.browser(size)
        edited = check_site_page(rig, driver, rx, shots, tag)
        failed_import(rig, driver, sim, edited, shots, tag)
        if tag == "desktop":
            unread_download(rig, driver, sim)
        print("site page at %dx%d: downloaded, differences shown, imported, failure shown "
              "(%.1f s)" % (size + (time.monotonic() - started,)))
    # Last: the receiver leaves its address for one another listed device held.
    forced_import(rig, driver, rx, shots)
    return 0


if __name__ == "__main__":
    sys.exit(h.page_test_main(run))
