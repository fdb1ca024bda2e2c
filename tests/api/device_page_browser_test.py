#!/usr/bin/env python3
"""The browser console's Device page in headless Chromium, at 1024x768 and at 390x844, against
lumetrad and simulated devices on loopback: a transmitter (desktop) and a receiver (phone) shown
with their names as isolated text, their live status, a setup Update that sends only the
changed fields and shows each field's result, an address the address policy refuses (its
message next to the field, nothing sent), a firmware image uploaded and followed to the end,
and a Reboot behind the in-page confirmation: cancelled (nothing sent), then sent to devices
that do not answer (the failure next to the button and in the status line). Exit 77 (skipped)
when Chromium is not installed.

usage: device_page_browser_test.py LUMETRAD LUMETRA_DEVSIM LUMETRACTL [SCREENSHOT_DIR]
"""
import json
import os
import sys

import panel_harness as h
from page_checks import answer_confirm, layout_problems, status_line, text, wait_text

# Names that would be markup if inserted as HTML, running right to left in part.
NAMES = ["<b>Lobby</b> \u05e9\u05dc\u05d5\u05dd", "<img src=x onerror=x=1> \u05e9\u05dc\u05d5\u05dd"]


def check_device_page(rig, driver, device, name, shots, tag):
    api, mac = rig.api, device["mac"]
    driver.go(api + "/#/device/" + mac)
    driver.wait_script("the setup and address read", """
        const n = document.querySelector('#setup-name'), ip = document.querySelector('#address-ip');
        return n && ip && ip.value !== '';""")
    wait_text(driver, "the status", "#status-link", "Link Up")

    # The name: the title and the setup field hold it as text; nothing of it became markup.
    title = driver.script("""
        const b = document.querySelector('#device-title bdi');
        return b && {text: b.textContent, children: b.children.length,
                     bidi: getComputedStyle(b).unicodeBidi};""")
    assert title == {"text": name, "children": 0, "bidi": "isolate"}, title
    assert driver.script("return document.querySelector('#setup-name').value;") == name
    assert driver.script("return window.x === undefined && "
                         "!document.querySelector('.page img, .page b');")
    assert text(driver, "[data-field='mac']") == ":".join(mac[i:i + 2] for i in range(0, 12, 2))
    images = driver.script("return [...document.querySelectorAll('#firmware-image option')]"
                           ".map((o) => o.value);")
    assert images == (["tx", "encoder"] if device["kind"] == "tx" else ["rx"]), images
    problems = layout_problems(driver)
    assert not problems, (tag, problems)
    # Tab goes from the status to the setup form's first field, with a visible focus ring.
    driver.script("document.querySelector('#status-read').focus();")
    driver.keys("\ue004")
    focused = driver.script("const e = document.activeElement, s = getComputedStyle(e);"
                            "return [e.id, s.outlineStyle, parseFloat(s.outlineWidth)];")
    assert focused[0] in ("setup-name", "setup-channel") and focused[1] != "none" and \
        focused[2] >= 2, focused
    if shots:
        driver.screenshot(os.path.join(shots, "device-%s.png" % tag))

    # A coded setting's list and its label are those of lumetrad's field descriptions.
    coded = "outputPath" if device["kind"] == "tx" else "osdMode"
    want = next(f for f in rig.get("/api/v1/devices/%s/setup" % mac)[1]["fields"]
                if f["name"] == coded)
    shown = driver.script("return [...document.querySelectorAll('#setup-%s option')]"
                          ".map((o) => [Number(o.value), o.textContent]);" % coded)
    assert len(shown) >= 3 and shown == [[c["value"], c["text"]] for c in want["choices"]], shown
    assert want["label"] in text(driver, "#device-setup [data-key='%s']" % coded), want
    if device["kind"] == "tx":
        assert "kbps" in text(driver, "#device-setup [data-key='fHdKBitrate']")

    # Update sends the two changed fields only; each shows its result.
    status, before = rig.get("/api/v1/devices/%s/setup" % mac)
    new_name = "Desk " + tag
    driver.clear("#setup-name")
    driver.type("#setup-name", new_name)
    assert text(driver, "#setup-name-result") == "changed"
    driver.script("const s = document.querySelector('#setup-baudrate'); s.value = '9600';"
                  "s.dispatchEvent(new Event('change'));")
    # By keyboard: Enter in a field sends the form, as Update does.
    driver.call("POST", "/element/%s/click" % driver.find("#setup-name"), {})
    driver.keys("\ue007")
    wait_text(driver, "the Update's result", "#setup-result", "Update done")
    assert text(driver, "#setup-name-result") == "sent"
    assert text(driver, "#setup-baudrate-result") == "sent"
    assert text(driver, "#setup-channel-result") in ("", "unchanged")
    status, after = rig.get("/api/v1/devices/%s/setup" % mac)
    assert after["setup"]["name"] == new_name and after["setup"]["baudrate"] == 9600, after
    assert {k: v for k, v in after["setup"].items() if k not in ("name", "baudrate")} == \
        {k: v for k, v in before["setup"].items() if k not in ("name", "baudrate")}
    # The lists take the new name, and the page's title with them.
    wait_text(driver, "the new name in the title", "#device-title", new_name)

    # A value that is no number and one out of range: lumetrad refuses both, its message next
    # to the field and in the result line. Neither sends anything.
    for value, why in [("x1", "must be a whole number"), ("70000", "0 to 65535")]:
        driver.clear("#setup-channel")
        driver.type("#setup-channel", value)
        driver.click("#setup-update")
        shown = wait_text(driver, "the refused channel " + value, "#setup-result", why)
        assert shown.startswith("Update failed"), shown
        assert why in text(driver, "#setup-channel-result"), value
    assert rig.get("/api/v1/devices/%s/setup" % mac)[1] == after

    # An address the policy refuses: its message next to the field, nothing sent.
    status, address = rig.get("/api/v1/devices/%s/address" % mac)
    driver.clear("#address-gateway")
    driver.type("#address-gateway", "9.9.9.9")
    driver.click("#address-apply")
    refusal = wait_text(driver, "the refusal", "#address-gateway-result", "9.9.9.9")
    assert "outside the subnet" in refusal, refusal
    assert "Address change failed" in text(driver, "#address-result")
    assert "outside the subnet" in text(driver, "#status")
    assert rig.get("/api/v1/devices/%s/address" % mac)[1] == address

    # Reboot asks first; cancelled, it sends nothing and says nothing.
    driver.click("#device-reboot")
    asked = answer_confirm(driver, False)
    assert "Reboot" in asked and new_name in asked, asked
    assert text(driver, "#maintenance-result") == ""
    driver.click("#device-factory-reset")
    asked = answer_confirm(driver, False)
    assert "factory settings" in asked and new_name in asked, asked
    assert text(driver, "#maintenance-result") == ""
    if shots:
        driver.click("#device-reboot")
        driver.wait_script("the confirmation", "return document.getElementById('confirm').open;")
        driver.screenshot(os.path.join(shots, "device-%s-confirm.png" % tag))
        answer_confirm(driver, False)


def upgrade(rig, driver, sim, device, shots, tag):
    """An image file chosen and sent: the bar runs to the end and the device's result shows.
    Then, the devices not answering, an upgrade that hangs is stopped with Stop."""
    mac = device["mac"]
    image = os.path.join(rig.workdir, "image-%s.bin" % tag)
    with open(image, "wb") as f:
        f.write(os.urandom(300000))
    driver.click("#firmware-upgrade")
    assert "Choose an image file" in text(driver, "#firmware-result")
    driver.type("#firmware-file", image)
    driver.click("#firmware-upgrade")
    asked = answer_confirm(driver, True)
    assert os.path.basename(image) in asked and "293.0 KiB" in asked, asked
    done = wait_text(driver, "the upgrade's end", "#firmware-result", "Upgrade done")
    assert "Success" in done, done
    assert driver.script("return document.querySelector('#firmware-progress').value;") == 100
    jobs = [j for j in rig.get("/api/v1/jobs")[1]["jobs"]
            if [d["mac"] for d in j["devices"]] == [mac]]
    assert [j["state"] for j in jobs] == ["done"] and jobs[0]["image"] == device["kind"], jobs

    # Stop during the upload: lumetrad held (SIGSTOP) so that a large image stays in flight;
    # the upload is dropped, the page says so, and lumetrad makes no job of the cut body.
    big = os.path.join(rig.workdir, "big-%s.bin" % tag)
    with open(big, "wb") as f:
        f.truncate(40 * 1024 * 1024)
    driver.type("#firmware-file", big)
    with h.held(rig.api_process):
        driver.click("#firmware-upgrade")
        answer_confirm(driver, True)
        wait_text(driver, "the upload going", "#firmware-phase", "Uploading to lumetrad")
        assert driver.script("return !document.querySelector('#firmware-stop').disabled && "
                             "document.querySelector('#firmware-upgrade').disabled;")
        driver.click("#firmware-stop")
        cut = wait_text(driver, "the upload stopped", "#firmware-result", "Upgrade stopped")
        assert "not sent" in cut, cut
        assert driver.script("return document.querySelector('#firmware-stop').disabled && "
                             "!document.querySelector('#firmware-upgrade').disabled;")
    assert "Upgrade stopped" in text(driver, "#status")
    h.wait_for("lumetrad answering again", lambda: rig.get("/api/v1/jobs")[0] == 200)
    states = [j["state"] for j in rig.get("/api/v1/jobs")[1]["jobs"]
              if [d["mac"] for d in j["devices"]] == [mac]]
    assert states == ["done"], states
    driver.type("#firmware-file", image)

    with h.held(sim):
        driver.click("#firmware-upgrade")
        answer_confirm(driver, True)
        wait_text(driver, "the upgrade running", "#firmware-phase", "Sending to the device")
        assert driver.script("return !document.querySelector('#firmware-stop').disabled && "
                             "document.querySelector('#firmware-upgrade').disabled;")
        if shots:
            driver.screenshot(os.path.join(shots, "device-%s-upgrade.png" % tag))
        driver.click("#firmware-stop")
        stopped = wait_text(driver, "the upgrade stopped", "#firmware-result", "Upgrade stopped")
    assert "stopped before it ended" in stopped, stopped
    assert "Upgrade stopped" in text(driver, "#status")
    assert driver.script("return document.querySelector('#firmware-stop').disabled && "
                         "!document.querySelector('#firmware-upgrade').disabled;")
    states = [j["state"] for j in rig.get("/api/v1/jobs")[1]["jobs"]
              if [d["mac"] for d in j["devices"]] == [mac]]
    assert states == ["done", "stopped"], states


def failed_reboot(rig, driver, sim, mac, shots, tag):
    """Devices that do not answer: the failed Reboot is shown next to its button and in the
    status line, and the buttons are usable again."""
    with h.held(sim):
        driver.click("#device-reboot")
        answer_confirm(driver, True)
        failure = wait_text(driver, "the failed reboot", "#maintenance-result", "Reboot failed",
                            seconds=30)
    assert mac in failure and "504" in failure, failure
    assert "error" in driver.script("return document.querySelector('#maintenance-result')"
                                    ".className;")
    shown = status_line(driver)
    assert "error" in shown[0] and "Reboot failed" in shown[1], shown
    assert driver.script("return !document.querySelector('#device-reboot').disabled;")
    if shots:
        driver.screenshot(os.path.join(shots, "device-%s-failed.png" % tag))
    # With the devices back, the same button works.
    driver.click("#device-reboot")
    answer_confirm(driver, True)
    wait_text(driver, "the reboot taken", "#maintenance-result", "took the reboot")


def run(rig, shots):
    sim = rig.simulator(1, 1)
    found = json.loads(rig.tool("--json", "scan", "--time", "0"))
    devices = [found["tx"][0], found["rx"][0]]
    for d, name in zip(devices, NAMES):
        rig.tool("name", d["mac"], name)
        d["kind"] = "tx" if d is devices[0] else "rx"
    rig.daemon(["--status-every", "0"])
    rig.wait_lists()
    for device, name, size, tag in [(devices[0], NAMES[0], h.DESKTOP, "desktop"),
                                    (devices[1], NAMES[1], h.PHONE, "phone")]:
        driver = rig.browser(size)
        check_device_page(rig, driver, device, name, shots, tag)
        upgrade(rig, driver, sim, device, shots, tag)
        failed_reboot(rig, driver, sim, device["mac"], shots, tag)
        print("device page at %dx%d: %s shown, updated, refused, upgraded, stopped, "
              "failed and rebooted"
              % (size + (device["mac"],)))
    return 0


if __name__ == "__main__":
    sys.exit(h.page_test_main(run))
