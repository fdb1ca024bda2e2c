// The Device page (#/device/MAC): who the device is (from the live lists), its live status,
// its setup fields, its address, Reboot and Factory Reset behind a confirmation, and a
// firmware upgrade. Every section reads from the device on its own, so one that fails leaves
// the others usable.
import { el, name, clear, macText, isolate } from "../dom.js";
import { section, resultLine, showResult, runAction } from "./page_parts.js";
import { setupSection } from "./device_setup.js";
import { addressSection } from "./device_address.js";
import { firmwareSection } from "./device_firmware.js";

const KIND_TEXT = { tx: "Transmitter (Tx)", rx: "Receiver (Rx)" };

function statusSection(ctx, mac, isAlive) {
  const node = section("Status", "device-status");
  const values = {};
  const facts = el("dl", { class: "facts status-facts" });
  for (const [key, label] of [["link", "Link"], ["videoLock", "Video Lock"], ["hdcp", "HDCP"]]) {
    values[key] = el("dd", { id: "status-" + key, text: "\u2013" });
    facts.append(el("dt", { text: label }), values[key]);
  }
  const reread = el("button", { type: "button", id: "status-read", text: "Read status" });
  const line = resultLine("status-result");
  node.append(facts, el("div", { class: "buttons" }, reread), line);

  function show(s) {
    if (s.online === false) {
      for (const v of Object.values(values)) {
        v.textContent = "\u2013";
        v.className = "";
      }
      showResult(line, "The device does not answer the status reads.", "error");
      return;
    }
    const put = (key, on, yes, no) => {
      values[key].textContent = on ? yes : no;
      values[key].className = on ? "on" : "off";
    };
    put("link", s.link, "Link Up", "Link Down");
    put("videoLock", s.videoLock, "Lock", "Unlock");
    put("hdcp", s.hdcp !== 0, "On", "Off");
    values.hdcp.className = "";  // neither way a fault
    showResult(line, "As of " + new Date().toLocaleTimeString(), "");
  }

  async function read() {
    const s = await runAction(ctx, { button: reread, line, what: "Reading the status", isAlive },
                              () => ctx.api.get("/devices/" + mac + "/status"));
    if (s && isAlive()) show(s);
  }
  reread.addEventListener("click", read);
  const off = ctx.events.on("status", (s) => {
    if (isAlive() && s && s.mac === mac) show(s);
  });
  return { node, read, dispose: off };
}

function maintenanceSection(ctx, mac, label, isAlive) {
  const node = section("Maintenance", "device-maintenance");
  const reboot = el("button", { type: "button", class: "danger", id: "device-reboot",
                                text: "Reboot" });
  const reset = el("button", { type: "button", class: "danger", id: "device-factory-reset",
                               text: "Factory Reset" });
  const line = resultLine("maintenance-result");
  node.append(el("div", { class: "buttons" }, reboot, reset), line);

  async function act(button, title, text, path, body, done) {
    const ok = await ctx.confirm({ title, text, ok: title, danger: true });
    if (!ok || !isAlive()) return;
    const answer = await runAction(ctx, { button: [reboot, reset], line, what: title, isAlive },
                                   () => ctx.api.send("POST", "/devices/" + mac + path, body));
    if (!answer || !isAlive()) return;
    showResult(line, done, "ok");
    ctx.notify(isolate(label()) + ": " + done, "ok");
  }
  reboot.addEventListener("click", () => act(
      reboot, "Reboot",
      "Reboot " + isolate(label()) + "? Its video stops until it has started again.",
      "/reboot", {}, "The device took the reboot; it is off the air until it has started again."));
  reset.addEventListener("click", () => act(
      reset, "Factory Reset",
      "Reset " + isolate(label()) + " to its factory settings? The device loses its name, its " +
          "channel and every other setting, and may come back at another address.",
      "/factory-reset", { confirm: true },
      "The device took the factory reset; the lists show it after the next scan."));
  return { node };
}

export function mount(root, ctx) {
  const mac = String((ctx.params && ctx.params.mac) || "").toUpperCase();
  let alive = true;
  const isAlive = () => alive;
  const disposers = [];

  const title = el("h1", { class: "page-title", id: "device-title" });
  const identity = el("dl", { class: "facts", id: "device-identity" });
  const missing = el("p", { class: "result error", id: "device-missing", role: "status",
                            hidden: true });
  const back = el("a", { href: "#/devices", class: "back", text: "\u2190 Devices" });
  const identityPanel = section("Device", "device-about");
  identityPanel.append(identity);
  const sections = el("div", { class: "sections" }, identityPanel);
  root.append(el("div", { class: "device-page" }, back, title, missing, sections));

  let device = ctx.store.device(mac);
  const label = () => (device && device.name) || macText(mac);

  function showIdentity() {
    clear(title, device && device.name ? name(device.name) : macText(mac));
    clear(identity);
    const rows = [["Name", device ? name(device.name) : "\u2013"], ["MAC", macText(mac)],
                  ["IP", device ? device.ip : "\u2013"],
                  ["Subnet", device ? (device.remote ? "remote (outside lumetrad's subnet)"
                                                     : "local") : "\u2013"],
                  ["Kind", device ? KIND_TEXT[device.kind] || device.kind : "\u2013"],
                  ["Channel", device ? String(device.channel) : "\u2013"],
                  ["Device ID", device ? String(device.deviceId) : "\u2013"]];
    for (const [term, value] of rows) {
      identity.append(el("dt", { text: term }),
                      el("dd", { dataset: { field: term.toLowerCase().replace(" ", "-") } }, value));
    }
  }

  let sectionsShown = false;
  function showSections() {
    if (sectionsShown || !device) return;
    sectionsShown = true;
    const status = statusSection(ctx, mac, isAlive);
    const setup = setupSection(ctx, mac, label, isAlive);
    const address = addressSection(ctx, mac, label, isAlive);
    const firmware = firmwareSection(ctx, mac, device.kind, label, isAlive);
    const maintenance = maintenanceSection(ctx, mac, label, isAlive);
    sections.append(status.node, setup.node, address.node, firmware.node, maintenance.node);
    disposers.push(status.dispose, firmware.dispose);
    // One after the other: lumetrad does device work one request at a time anyway.
    (async () => {
      await status.read();
      if (alive) await setup.read();
      if (alive) await address.read();
      if (alive) await firmware.resume();
    })();
  }

  // A device the lists do not hold (yet): the lists may still be loading, or it is gone.
  async function lookUp() {
    try {
      const answer = await ctx.api.get("/devices/" + ctx.api.seg(mac));
      if (!alive) return;
      device = answer.device;
      missing.hidden = true;
      showIdentity();
      showSections();
    } catch (err) {
      if (!alive || device) return;
      missing.hidden = false;
      missing.textContent = err.status === 404
          ? "No listed device has the hardware address " + macText(mac) + ". Scan again on the " +
                "Devices page."
          : "The device cannot be shown: " + err.message;
    }
  }

  showIdentity();
  if (device) showSections();
  else lookUp();

  disposers.push(ctx.store.subscribe((change) => {
    if (!alive || (change && !change.reload && !change.macs.has(mac))) return;
    const d = ctx.store.device(mac);
    if (!d) {
      // Gone from the lists (a scan did not find it): the page stays, and says so.
      if (device && ctx.store.state().loaded) {
        missing.hidden = false;
        missing.textContent = "The last scan did not find this device.";
      }
      return;
    }
    device = d;
    missing.hidden = true;
    showIdentity();
    showSections();
  }));

  return {
    unmount() {
      alive = false;
      for (const off of disposers) if (off) off();
    },
  };
}
