// Modes: the stored routing presets. Show one, store the lists as they are now under a name
// (asking before one of that name is replaced), apply one after a preview of what it would
// change (a dry run) and a confirmation, delete one after a confirmation.
import { el, name, isolate, macText, NARROW } from "../dom.js";
import { VList } from "../vlist.js";

const FIELDS = { name: "name", groupId: "channel", deviceId: "device id" };
const PREVIEW_ROWS = 200;

function rowField(row, field) {
  return field === "groupId" ? row.channel : row[field];
}

export function mount(root, ctx) {
  const { api, store, notify, confirm } = ctx;
  let names = [];
  let selected = null;  // {name, tx, rx}
  let rowsList = null;
  let rows = [];
  let alive = true;

  const newName = el("input", { type: "text", id: "mode-name", class: "grow", placeholder: "Mode name", dir: "auto",
                                autocomplete: "off", "aria-label": "Name to store the current routing under" });
  const storeButton = el("button", { type: "submit", class: "primary", id: "mode-store" }, "Store current routing");
  const storeForm = el("form", { class: "toolbar", "aria-label": "Store the current routing" }, newName, storeButton);
  const listEl = el("ul", { class: "mode-list", id: "mode-list", "aria-label": "Stored modes" });
  const detail = el("section", { class: "mode-detail", id: "mode-detail", "aria-label": "Mode" });
  const outcome = el("div", { class: "mode-outcome", id: "mode-outcome", role: "status" });
  root.append(el("div", { class: "toolbar" }, el("h1", { text: "Modes" })), storeForm,
              el("div", { class: "modes-body" }, el("section", { class: "mode-names", "aria-label": "Stored modes" },
                 el("h2", { text: "Stored modes" }), listEl), detail));

  async function loadNames() {
    try {
      names = (await api.get("/modes")).modes;
    } catch (e) {
      names = [];
      notify("The modes could not be read: " + e.message, "error");
    }
    if (!alive) return;
    drawNames();
  }

  function drawNames() {
    if (names.length === 0) {
      listEl.replaceChildren(el("li", { class: "muted", text: "No stored modes." }));
      return;
    }
    listEl.replaceChildren(...names.map((n) => el("li", {},
      el("button", { type: "button", class: "mode-button", dataset: { mode: n },
                     "aria-current": selected && selected.mode === n ? "true" : false }, name(n)))));
  }

  async function show(modeName) {
    let mode;
    try {
      mode = await api.get("/modes/" + api.seg(modeName));
    } catch (e) {
      notify("The mode " + isolate(modeName) + " could not be read: " + e.message, "error");
      if (e.status === 404) loadNames();
      return;
    }
    if (!alive) return;
    selected = mode;
    drawNames();
    drawDetail();
  }

  function drawDetail() {
    if (rowsList) rowsList.destroy();
    rowsList = null;
    outcome.replaceChildren();
    if (!selected) {
      detail.replaceChildren(el("p", { class: "muted", text: "Choose a mode to see its devices." }));
      return;
    }
    const m = selected;
    rows = m.tx.map((r) => Object.assign({ list: "tx" }, r)).concat(m.rx.map((r) => Object.assign({ list: "rx" }, r)));
    const apply = el("button", { type: "button", class: "primary", id: "mode-apply" }, "Apply…");
    const remove = el("button", { type: "button", class: "danger", id: "mode-delete" }, "Delete…");
    apply.addEventListener("click", () => applyMode(m.mode));
    remove.addEventListener("click", () => deleteMode(m.mode));
    const host = el("div", { class: "mode-rows", role: "table", "aria-label": "Devices of the mode" });
    detail.replaceChildren(
      el("div", { class: "toolbar" }, el("h2", {}, name(m.mode)),
         el("span", { class: "muted", text: m.tx.length + " transmitters, " + m.rx.length + " receivers" }),
         el("span", { class: "mode-actions" }, apply, remove)),
      outcome,
      el("div", { class: "mode-row mode-head", role: "row" },
         ...["Kind", "Name", "MAC", "Channel", "Id"].map((t) => el("span", { role: "columnheader", text: t }))),
      host);
    rowsList = new VList(host, {
      rowHeight: 40,
      render(i, reused) {
        const r = rows[i];
        const e = reused || el("div", { class: "mode-row", role: "row" });
        e.replaceChildren(el("span", { role: "cell", text: r.list === "tx" ? "Tx" : "Rx" }),
                          el("span", { role: "cell" }, name(r.name)),
                          el("span", { role: "cell", class: "mono", text: macText(r.mac) }),
                          el("span", { role: "cell", text: String(r.channel) }),
                          el("span", { role: "cell", text: String(r.deviceId) }));
        return e;
      },
    });
    rowsList.setCount(rows.length);
  }

  // What a dry run says would change, against the lists as the page has them.
  function preview(m, answer) {
    const rowsByMac = new Map();
    for (const r of m.tx.concat(m.rx)) rowsByMac.set(r.mac, r);
    const changed = answer.devices.filter((d) => d.result === "changed");
    const absent = answer.devices.filter((d) => d.result === "absent");
    const items = changed.slice(0, PREVIEW_ROWS).map((d) => {
      const now = store.device(d.mac), row = rowsByMac.get(d.mac) || {};
      const parts = (d.changed || []).map((f) => {
        const from = now ? rowField(now, f) : "?", to = rowField(row, f);
        return FIELDS[f] + " " + (f === "name" ? isolate(from) + " → " + isolate(to) : from + " → " + to);
      });
      return el("li", {}, el("strong", { text: d.list === "tx" ? "Tx " : "Rx " }), name(d.name || (now && now.name) || ""),
                " ", el("span", { class: "mono small", text: macText(d.mac) }), ": " + parts.join(", "));
    });
    const box = el("div", { class: "preview" },
      el("p", { text: changed.length + " of " + answer.devices.length + " devices would change." }),
      el("ul", { class: "preview-list" }, ...items),
      changed.length > PREVIEW_ROWS ? el("p", { class: "muted", text: "… and " + (changed.length - PREVIEW_ROWS) + " more." }) : null,
      absent.length ? el("p", { class: "muted", text: absent.length + " devices of the mode are not in the lists and are left out." }) : null);
    return { box, changed: changed.length };
  }

  async function applyMode(modeName) {
    const m = selected;
    let dry;
    try {
      dry = await api.send("POST", "/modes/" + api.seg(modeName) + "/apply", { dryRun: true });
    } catch (e) {
      notify("The mode " + isolate(modeName) + " could not be compared: " + e.message, "error");
      return;
    }
    const p = preview(m, dry);
    if (p.changed === 0) {
      notify("The devices match " + isolate(modeName) + " already: nothing to send.", "ok");
      return;
    }
    const ok = await confirm({ title: "Apply " + isolate(modeName) + "?", text: p.box, ok: "Apply" });
    if (!ok) return;
    outcome.className = "mode-outcome result-pending";
    outcome.textContent = "Applying " + isolate(modeName) + "…";
    let answer, failed = null;
    try {
      answer = await api.send("POST", "/modes/" + api.seg(modeName) + "/apply", {});
    } catch (e) {
      failed = e;
      answer = e.body && e.body.devices ? e.body : null;
    }
    if (!alive) return;
    if (!answer) {
      outcome.className = "mode-outcome result-error";
      outcome.textContent = "Apply failed: " + failed.message;
      notify("Applying " + isolate(modeName) + " failed: " + failed.message, "error");
      return;
    }
    const count = (r) => answer.devices.filter((d) => d.result === r).length;
    const bad = answer.devices.filter((d) => d.result === "failed");
    const summary = count("changed") + " changed, " + count("unchanged") + " unchanged, " + bad.length + " failed";
    outcome.className = "mode-outcome " + (bad.length ? "result-error" : "result-ok");
    outcome.replaceChildren("Applied " + isolate(modeName) + ": " + summary + ".",
      bad.length ? el("ul", {}, ...bad.slice(0, PREVIEW_ROWS).map((d) => el("li", {}, name(d.name), " ",
        el("span", { class: "mono small", text: macText(d.mac) }),
        ": " + (d.failed || []).map((f) => FIELDS[f]).join(", ") + " not taken"))) : null);
    notify("Applied " + isolate(modeName) + ": " + summary + ".", bad.length ? "error" : "ok");
  }

  async function deleteMode(modeName) {
    const ok = await confirm({ title: "Delete " + isolate(modeName) + "?",
                               text: "The mode " + isolate(modeName) + " is removed from the mode file.", ok: "Delete", danger: true });
    if (!ok) return;
    try {
      await api.send("DELETE", "/modes/" + api.seg(modeName), {});
      notify("Deleted the mode " + isolate(modeName) + ".", "ok");
      if (selected && selected.mode === modeName) selected = null;
      drawDetail();
    } catch (e) {
      notify("The mode " + isolate(modeName) + " could not be deleted: " + e.message, "error");
    }
    await loadNames();
  }

  storeForm.addEventListener("submit", async (e) => {
    e.preventDefault();
    const modeName = newName.value.trim();
    if (!modeName) {
      notify("Give the mode a name.", "error");
      newName.focus();
      return;
    }
    await loadNames();
    if (names.includes(modeName)) {
      const ok = await confirm({ title: "Replace " + isolate(modeName) + "?",
                                 text: "A mode of this name is stored already. Replace it with the current routing?",
                                 ok: "Replace", danger: true });
      if (!ok) return;
    }
    storeButton.disabled = true;
    try {
      const a = await api.send("PUT", "/modes/" + api.seg(modeName), {});
      notify((a.replaced ? "Replaced" : "Stored") + " the mode " + isolate(modeName) + " (" + a.tx + " transmitters, " + a.rx + " receivers).", "ok");
      newName.value = "";
      await loadNames();
      await show(modeName);
    } catch (err) {
      notify("The mode " + isolate(modeName) + " could not be stored: " + err.message, "error");
    } finally {
      storeButton.disabled = false;
    }
  });

  listEl.addEventListener("click", (e) => {
    const b = e.target.closest("button.mode-button");
    if (b) show(b.dataset.mode).then(() => {
      if (matchMedia(NARROW).matches) detail.scrollIntoView({ block: "start" });
    });
  });

  drawDetail();
  loadNames();
  return {
    unmount() {
      alive = false;
      if (rowsList) rowsList.destroy();
    },
  };
}
