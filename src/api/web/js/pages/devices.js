// Devices: the transmitters and the receivers of the last scan, searchable and sortable by
// any column, with the name, channel and device id changed in place (PATCH, per-field
// results shown), and a scan with its progress. A device's name opens its own page.
import { el, name, isolate, macText, frameThrottle, remoteMark, searcher, DEVICE_CARDS } from "../dom.js";
import { VList, own } from "../vlist.js";
import { Scanner } from "./scanner.js";

const COLUMNS = {
  tx: [["name", "Name"], ["mac", "MAC"], ["ip", "IP address"], ["channel", "Channel"], ["deviceId", "Id"]],
  rx: [["name", "Name"], ["mac", "MAC"], ["ip", "IP address"], ["channel", "Channel"], ["deviceId", "Id"],
       ["source", "Showing"]],
};
const FIELD_NAMES = { name: "name", channel: "channel", deviceId: "device id" };
// The failures of a change, in the operator's words (the server's message otherwise).
const FAILURES = { device_silent: "the device did not answer", device_refused: "the device refused",
                   deadline: "the server gave up waiting" };

// What a search matches in a device.
const matches = searcher((d) => [d.name, d.mac, macText(d.mac), d.ip, "ch" + d.channel, "id" + d.deviceId]);

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });
function compare(a, b) {
  if (typeof a === "number" && typeof b === "number") return a - b;
  return collator.compare(String(a), String(b));
}

// The editor's fields that differ from the device, as typed. lumetrad checks them (its refusal
// names the field and the rule, and is shown in the editor), so no rule is written here again.
function readEditor(form, device) {
  const body = {};
  if (form.name.value !== device.name) body.name = form.name.value;
  for (const key of ["channel", "deviceId"]) {
    const text = form[key].value.trim();
    const value = /^\d+$/.test(text) ? Number(text) : text;
    if (value !== device[key]) body[key] = value;
  }
  return body;
}

function fieldSummary(fields) {
  return Object.entries(fields || {})
    .filter(([, v]) => v !== "unchanged")
    .map(([k, v]) => (FIELD_NAMES[k] || k) + " " + v)
    .join(", ");
}

export function mount(root, ctx) {
  const { api, store, notify } = ctx;
  const narrow = matchMedia(DEVICE_CARDS);
  const offs = [];
  let query = "";
  const results = new Map();  // mac -> {text, ok}: the last change's outcome, shown in its row
  let editing = null;  // {mac, form: {...inputs}, element, busy, message}

  const search = el("input", { type: "search", id: "device-search", class: "grow",
                               placeholder: "Search name, MAC, IP, channel", "aria-label": "Search devices" });
  const scanner = new Scanner(ctx);
  // On a narrow screen one list at a time fills the page; these buttons choose which.
  const showButtons = {
    tx: el("button", { type: "button", class: "show-list", dataset: { list: "tx" }, "aria-pressed": "true" }, "Transmitters"),
    rx: el("button", { type: "button", class: "show-list", dataset: { list: "rx" }, "aria-pressed": "false" }, "Receivers"),
  };
  const switcher = el("div", { class: "list-switch", role: "group", "aria-label": "List shown" }, showButtons.tx, showButtons.rx);
  function showList(kind) {
    root.dataset.show = kind;
    for (const [k, b] of Object.entries(showButtons)) b.setAttribute("aria-pressed", String(k === kind));
    redraw(false);
  }
  switcher.addEventListener("click", (e) => {
    const b = e.target.closest("button.show-list");
    if (b) showList(b.dataset.list);
  });
  root.dataset.show = "tx";
  root.append(
    el("div", { class: "toolbar" }, el("h1", { text: "Devices" }), search, scanner.element),
    switcher,
  );

  // One list (transmitters or receivers).
  function makeList(kind, title) {
    const sort = { key: null, dir: 1 };
    let rows = [];
    const count = el("span", { class: "muted" });
    const head = el("div", { class: "dev-head dev-grid-" + kind, role: "row" });
    const sortSelect = el("select", { "aria-label": "Sort " + title.toLowerCase() },
      el("option", { value: "", text: "List order" }),
      COLUMNS[kind].flatMap(([key, label]) => [
        el("option", { value: key + ":1", text: label + " ↑" }),
        el("option", { value: key + ":-1", text: label + " ↓" })]));
    sortSelect.addEventListener("change", () => {
      const [key, dir] = sortSelect.value.split(":");
      sort.key = key || null;
      sort.dir = Number(dir) || 1;
      rebuild();
    });
    for (const [key, label] of COLUMNS[kind]) {
      const b = el("button", { type: "button", class: "sort", dataset: { key } }, label);
      b.addEventListener("click", () => {
        if (sort.key === key) sort.dir = -sort.dir;
        else {
          sort.key = key;
          sort.dir = 1;
        }
        sortSelect.value = sort.key + ":" + sort.dir;
        rebuild();
      });
      head.append(el("div", { role: "columnheader", class: "col-" + key }, b));
    }
    head.append(el("div", { role: "columnheader", class: "col-action" }, el("span", { class: "visually-hidden", text: "Change" })));
    const scroller = el("div", { class: "dev-list", role: "rowgroup", "aria-label": title });
    const section = el("section", { class: "dev-section", dataset: { list: kind }, "aria-label": title },
      el("div", { class: "toolbar" }, el("h2", { text: title }), count, el("span", { class: "grow" }),
         el("label", { class: "sort-narrow" }, el("span", { class: "visually-hidden", text: "Sort" }), sortSelect)),
      el("div", { class: "dev-table", role: "table", "aria-label": title }, head, scroller));
    root.append(section);

    const list = new VList(scroller, { rowHeight: rowHeight(kind), render: (i, reused) => renderRow(kind, rows[i], reused) });

    function value(d, key) {
      if (key === "source") {
        const t = store.routeOf(d.mac);
        return t ? t.name : "";
      }
      return d[key];
    }

    function rebuild() {
      const all = kind === "tx" ? store.transmitters() : store.receivers();
      rows = query ? all.filter((d) => matches(d, query)) : all.slice();
      if (sort.key) {
        const k = sort.key, dir = sort.dir;
        rows.sort((a, b) => dir * compare(value(a, k), value(b, k)));
      }
      for (const h of head.querySelectorAll("[role=columnheader]")) {
        const key = h.querySelector("button")?.dataset.key;
        if (key && key === sort.key) h.setAttribute("aria-sort", sort.dir > 0 ? "ascending" : "descending");
        else h.removeAttribute("aria-sort");
      }
      count.textContent = query ? rows.length + " of " + all.length : String(all.length);
      showButtons[kind].textContent = title + " (" + count.textContent + ")";
      const e = editing && editing.kind === kind ? rows.findIndex((d) => d.mac === editing.mac) : -1;
      list.tall = e >= 0 ? { index: e, height: editorHeight() } : null;
      list.setCount(rows.length);
    }

    return { list, rebuild, rowsOf: () => rows, kind, section };
  }

  // A card on a narrow screen: a line each for the name, MAC, IP, channel (and the source).
  function rowHeight(kind) {
    return narrow.matches ? (kind === "rx" ? 124 : 104) : 44;
  }
  function editorHeight() {
    return narrow.matches ? 258 : 100;
  }

  function nameLink(d) {
    return el("a", { href: "#/device/" + d.mac, class: "dev-name" }, name(d.name || "(no name)"));
  }

  function resultBadge(d) {
    const r = results.get(d.mac);
    return r ? el("span", { class: r.ok ? "result-ok" : "result-error", text: r.text }) : null;
  }

  function renderRow(kind, d, reused) {
    if (editing && editing.mac === d.mac) return editorRow(kind, d);
    const row = reused || el("div", { role: "row", class: "dev-row dev-grid-" + kind });
    const source = kind === "rx" ? store.routeOf(d.mac) : null;
    const cells = [
      el("div", { role: "cell", class: "col-name" }, nameLink(d)),
      el("div", { role: "cell", class: "col-mac mono" }, el("span", { class: "label", text: "MAC " }), macText(d.mac)),
      el("div", { role: "cell", class: "col-ip mono" }, el("span", { class: "label", text: "IP " }), d.ip, remoteMark(d)),
      el("div", { role: "cell", class: "col-channel" }, el("span", { class: "label", text: "Channel " }), String(d.channel)),
      el("div", { role: "cell", class: "col-deviceId" }, el("span", { class: "label", text: "Id " }), String(d.deviceId)),
    ];
    if (kind === "rx") {
      cells.push(el("div", { role: "cell", class: "col-source" }, el("span", { class: "label", text: "Showing " }),
        source ? name(source.name || macText(source.mac)) : el("span", { class: "muted", text: "no transmitter" })));
    }
    cells.push(el("div", { role: "cell", class: "col-action" },
      el("button", { type: "button", class: "edit", dataset: { mac: d.mac }, "aria-label": "Change " + isolate(d.name) }, "Change"),
      resultBadge(d)));
    row.replaceChildren(...cells);
    row.dataset.mac = d.mac;
    return row;
  }

  // The in-place editor: the page's own element, so that typing survives redraws.
  function editorRow(kind, d) {
    if (editing.element) {
      if (!editing.busy) editing.device = d;
      return editing.element;
    }
    const id = "edit-" + d.mac;
    const form = {
      name: el("input", { type: "text", id: id + "-name", value: d.name, autocomplete: "off", spellcheck: "false", dir: "auto" }),
      channel: el("input", { type: "text", id: id + "-channel", value: d.channel, inputmode: "numeric", autocomplete: "off" }),
      deviceId: el("input", { type: "text", id: id + "-deviceId", value: d.deviceId, inputmode: "numeric", autocomplete: "off" }),
    };
    const save = el("button", { type: "submit", class: "primary save" }, "Save");
    const cancel = el("button", { type: "button", class: "cancel" }, "Cancel");
    const message = el("div", { class: "editor-message", role: "status" });
    const f = el("form", { class: "dev-editor", "aria-label": "Change " + isolate(d.name) },
      el("div", { class: "editor-title" }, "Change ", name(d.name), " ", el("span", { class: "mono muted", text: macText(d.mac) })),
      el("div", { class: "editor-fields" },
        el("label", { for: form.name.id }, "Name", form.name),
        el("label", { for: form.channel.id }, "Channel", form.channel),
        el("label", { for: form.deviceId.id }, "Device id", form.deviceId),
        el("div", { class: "editor-buttons" }, save, cancel)),
      message);
    f.addEventListener("submit", (e) => {
      e.preventDefault();
      submit();
    });
    f.addEventListener("keydown", (e) => {
      if (e.key === "Escape") {
        e.preventDefault();
        close(true);
      }
    });
    cancel.addEventListener("click", () => close(true));
    const element = own(el("div", { role: "row", class: "dev-row editing", dataset: { mac: d.mac } }, f));
    Object.assign(editing, { element, form, save, message, device: d });
    requestAnimationFrame(() => form.name.focus());
    return element;
  }

  function open(mac) {
    const d = store.device(mac);
    if (!d) return;
    if (editing && editing.busy) {
      notify("A change is still being sent.", "error");
      return;
    }
    editing = { mac, kind: d.kind, element: null };
    redraw(true);
  }

  function close(refocus) {
    const mac = editing && editing.mac;
    editing = null;
    redraw(true);
    if (refocus && mac) {
      requestAnimationFrame(() => root.querySelector(".dev-row[data-mac='" + mac + "'] button.edit")?.focus());
    }
  }

  async function submit() {
    const e = editing;
    if (!e || e.busy) return;
    const d = store.device(e.mac) || e.device;
    const change = readEditor(e.form, d);
    if (Object.keys(change).length === 0) {
      close(true);
      notify("Nothing to change for " + isolate(d.name) + ".", "ok");
      return;
    }
    e.busy = true;
    e.save.disabled = true;
    e.message.className = "editor-message result-pending";
    e.message.textContent = "Sending " + Object.keys(change).map((k) => FIELD_NAMES[k]).join(", ") + "…";
    try {
      const answer = await api.send("PATCH", "/devices/" + api.seg(d.mac), change);
      if (answer.device) store.update(answer.device);
      const summary = fieldSummary(answer.fields) || "nothing sent";
      results.set(d.mac, { text: "✓ " + summary, ok: true });
      if (editing === e) close(true);
      notify(isolate(d.name) + ": " + summary + ".", "ok");
    } catch (err) {
      const body = err.body || {};
      if (body.device) store.update(body.device);
      const summary = fieldSummary(body.fields);
      const text = (FAILURES[err.code] || err.message) + (summary ? " (" + summary + ")" : "");
      results.set(d.mac, { text: "✕ " + (summary || "failed"), ok: false });
      e.busy = false;
      e.save.disabled = false;
      e.message.className = "editor-message result-error";
      e.message.textContent = text;
      notify("Change of " + isolate(d.name) + " failed: " + text, "error");
      redraw(false);
    }
  }

  const lists = [makeList("tx", "Transmitters"), makeList("rx", "Receivers")];
  root.addEventListener("click", (e) => {
    const b = e.target.closest("button.edit");
    if (b) open(b.dataset.mac);
  });

  function redraw(all) {
    for (const l of lists) {
      if (all) l.rebuild();
      else l.list.refresh();
    }
  }

  const onSearch = frameThrottle(() => {
    query = search.value.trim().toLowerCase();
    redraw(true);
  });
  search.addEventListener("input", onSearch);
  const onNarrow = () => {
    for (const l of lists) l.list.rowHeight = rowHeight(l.kind);
    redraw(true);
  };
  narrow.addEventListener("change", onNarrow);
  offs.push(() => narrow.removeEventListener("change", onNarrow));
  offs.push(store.subscribe(() => redraw(true)));
  redraw(true);

  return {
    unmount() {
      for (const off of offs) off();
      for (const l of lists) l.list.destroy();
      scanner.destroy();
    },
  };
}
