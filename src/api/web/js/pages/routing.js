// Routing: the matrix of receivers (rows) and transmitters (columns), drawn only where it is in
// view, with the headers kept in view; one click, tap, Enter or Space routes a receiver (POST
// /routes) and its cell shows pending, then routed or failed. On a narrow screen the page is a
// list "receiver -> transmitter" with a searchable picker of transmitters.
import { el, name, isolate, macText, frameThrottle, remoteMark, searcher, NARROW } from "../dom.js";
import { VList, VGrid } from "../vlist.js";

const matches = searcher((d) => [d.name, d.mac, macText(d.mac), "ch" + d.channel]);

function filtered(list, query) {
  return query ? list.filter((d) => matches(d, query)) : list;
}

function txLabel(t) {
  return t ? t.name || macText(t.mac) : "";
}

export function mount(root, ctx) {
  const { api, store, notify } = ctx;
  const narrow = matchMedia(NARROW);
  const offs = [];
  // rx mac -> {tx, state: "pending" | "failed", message}: routes asked for and not yet shown.
  const asked = new Map();
  let rows = [], cols = [];
  let rxQuery = "", txQuery = "";

  const rxFilter = el("input", { type: "search", id: "rx-filter", class: "grow", placeholder: "Filter receivers",
                                 "aria-label": "Filter receivers" });
  const txFilter = el("input", { type: "search", id: "tx-filter", class: "grow", placeholder: "Filter transmitters",
                                 "aria-label": "Filter transmitters" });
  const counts = el("span", { class: "muted", id: "routing-counts" });
  const hint = el("p", { class: "muted hint" });
  const body = el("div", { class: "routing-body" });
  root.append(el("div", { class: "toolbar" }, el("h1", { text: "Routing" }), rxFilter, txFilter, counts), hint, body);

  function routedTo(rx, tx) {
    return rx.channel === tx.channel;
  }

  // --- routing ---------------------------------------------------------------------------
  async function route(rx, tx) {
    const a = asked.get(rx.mac);
    if (a && a.state === "pending") return;
    if (routedTo(rx, tx) && !a) {
      notify(isolate(rx.name) + " shows " + isolate(tx.name) + " already.", "ok");
      return;
    }
    asked.set(rx.mac, { tx: tx.mac, state: "pending" });
    draw();
    try {
      const answer = await api.send("POST", "/routes", { rx: rx.mac, tx: tx.mac });
      asked.delete(rx.mac);
      store.setChannel(rx.mac, typeof answer.channel === "number" ? answer.channel : tx.channel);
      notify(isolate(rx.name) + " → " + isolate(tx.name) + ": " + (answer.outcome === "already" ? "routed already" : "routed") + ".", "ok");
    } catch (e) {
      const message = (e.body && e.body.detail) || e.message;
      asked.set(rx.mac, { tx: tx.mac, state: "failed", message });
      notify("Routing " + isolate(rx.name) + " to " + isolate(tx.name) + " failed: " + message, "error");
    }
    draw();
  }

  // --- the matrix --------------------------------------------------------------------------
  let grid = null;
  function mountGrid() {
    hint.textContent = "Receivers in rows, transmitters in columns. Click or tap a cell, or move with the arrow keys and press Enter, to route that receiver.";
    grid = new VGrid(body, {
      label: "Routing matrix",
      rowHeight: 44,
      colWidth: 140,
      rowHeaderWidth: 220,
      colHeaderHeight: 64,
      corner(e) {
        e.append(el("span", { text: "Receivers ↓ · Transmitters →" }));
      },
      colHeader(c, e) {
        const t = cols[c];
        e.replaceChildren(name(t.name || "(no name)"),
                          el("span", { class: "mono small" }, "ch " + t.channel, remoteMark(t)),
                          el("span", { class: "mono small", text: macText(t.mac) }));
      },
      rowHeader(r, e) {
        const x = rows[r];
        e.replaceChildren(name(x.name || "(no name)"),
                          // The mark and the channel first: the MAC gives way when the line is
                          // too long.
                          el("span", { class: "mono small" }, remoteMark(x),
                             "ch " + x.channel + " · " + macText(x.mac)));
      },
      cell(r, c, e) {
        const x = rows[r], t = cols[c];
        const a = asked.get(x.mac);
        let state = "", text = "";
        if (a && a.tx === t.mac) {
          state = a.state;
          text = a.state === "pending" ? "sending…" : "failed";
        } else if (routedTo(x, t) && !(a && a.state === "pending")) {
          state = "routed";
          text = "routed";
        }
        e.className = "vg-cell" + (state ? " " + state : "") + (e.classList.contains("active") ? " active" : "");
        if (e.textContent !== text) e.textContent = text;
        e.dataset.rx = x.mac;
        e.dataset.tx = t.mac;
        e.setAttribute("aria-label", isolate(x.name) + " from " + isolate(t.name) + (text ? ": " + text : ""));
        if (a && a.tx === t.mac && a.state === "failed") e.title = a.message;
        else e.removeAttribute("title");
      },
      activate(r, c) {
        if (rows[r] && cols[c]) route(rows[r], cols[c]);
      },
    });
  }

  // --- the narrow list ---------------------------------------------------------------------
  let list = null, listHost = null, picker = null;
  function mountList() {
    hint.textContent = "Each receiver and the transmitter it shows. Tap the transmitter to choose another.";
    listHost = el("div", { class: "route-list", role: "list", "aria-label": "Receivers" });
    body.append(listHost);
    list = new VList(listHost, {
      rowHeight: 64,
      render(i, reused) {
        const x = rows[i];
        const a = asked.get(x.mac);
        const shown = store.routeOf(x.mac);
        const target = a ? store.device(a.tx) : shown;
        const state = a ? a.state : "";
        const row = reused || el("div", { role: "listitem", class: "route-row" });
        row.dataset.rx = x.mac;
        row.replaceChildren(
          el("div", { class: "route-rx" }, name(x.name || "(no name)"),
             el("span", { class: "mono small" }, macText(x.mac), remoteMark(x))),
          el("span", { class: "arrow", "aria-hidden": "true", text: "→" }),
          el("button", { type: "button", class: "pick" + (state ? " " + state : ""), dataset: { rx: x.mac },
                         "aria-label": "Transmitter of " + isolate(x.name) + ": " + (target ? isolate(target.name) : "none") +
                           (state ? " (" + (state === "pending" ? "sending" : "failed") + ")" : "") },
             target ? name(txLabel(target)) : el("span", { class: "muted", text: "none" }),
             state ? el("span", { class: "small", text: state === "pending" ? " sending…" : " failed" }) : null));
        return row;
      },
    });
    listHost.addEventListener("click", (e) => {
      const b = e.target.closest("button.pick");
      if (b) openPicker(store.device(b.dataset.rx), b);
    });
  }

  // A dialog listing the transmitters, searchable; choosing one routes the receiver.
  function openPicker(rx, opener) {
    if (!rx) return;
    const search = el("input", { type: "search", id: "picker-search", placeholder: "Search transmitters",
                                 "aria-label": "Search transmitters" });
    const host = el("div", { class: "picker-list", role: "listbox", "aria-label": "Transmitters" });
    const close = el("button", { type: "button" }, "Cancel");
    const dialog = el("dialog", { class: "dialog picker", "aria-label": "Transmitter for " + isolate(rx.name) },
      el("h2", {}, "Route ", name(rx.name), " to"), search, host, el("div", { class: "dialog-buttons" }, close));
    root.append(dialog);
    let options = store.transmitters();
    const vl = new VList(host, {
      rowHeight: 52,
      render(i, reused) {
        const t = options[i];
        const on = rx.channel === t.channel;
        const b = reused || el("button", { type: "button", role: "option", class: "picker-option" });
        b.dataset.tx = t.mac;
        b.setAttribute("aria-selected", on ? "true" : "false");
        b.replaceChildren(name(t.name || "(no name)"),
                          el("span", { class: "mono small" }, "ch " + t.channel + " · " + macText(t.mac) + (on ? " · now" : ""),
                             remoteMark(t)));
        return b;
      },
    });
    const finish = () => {
      vl.destroy();
      dialog.close();
      dialog.remove();
      picker = null;
      if (opener && opener.isConnected) opener.focus();
      else listHost?.querySelector("button.pick[data-rx='" + rx.mac + "']")?.focus();
    };
    host.addEventListener("click", (e) => {
      const b = e.target.closest("button.picker-option");
      if (!b) return;
      const tx = store.device(b.dataset.tx);
      finish();
      if (tx) route(store.device(rx.mac) || rx, tx);
    });
    close.addEventListener("click", finish);
    dialog.addEventListener("cancel", (e) => {
      e.preventDefault();
      finish();
    });
    search.addEventListener("input", frameThrottle(() => {
      options = filtered(store.transmitters(), search.value.trim().toLowerCase());
      vl.setCount(options.length);
    }));
    dialog.showModal();
    vl.setCount(options.length);
    search.focus();
    picker = { finish };
  }

  // --- both --------------------------------------------------------------------------------
  function rebuild() {
    rows = filtered(store.receivers(), rxQuery);
    cols = filtered(store.transmitters(), txQuery);
    counts.textContent = rows.length + " receivers × " + cols.length + " transmitters";
    if (grid) grid.setSize(rows.length, cols.length);
    if (list) list.setCount(rows.length);
  }

  function draw() {
    if (grid) grid.refresh();
    if (list) list.refresh();
  }

  function layout() {
    if (picker) picker.finish();
    if (grid) grid.destroy();
    if (list) list.destroy();
    grid = list = listHost = null;
    body.replaceChildren();
    if (narrow.matches) mountList();
    else mountGrid();
    txFilter.hidden = narrow.matches;
    rebuild();
  }

  rxFilter.addEventListener("input", frameThrottle(() => {
    rxQuery = rxFilter.value.trim().toLowerCase();
    rebuild();
  }));
  txFilter.addEventListener("input", frameThrottle(() => {
    txQuery = txFilter.value.trim().toLowerCase();
    rebuild();
  }));
  narrow.addEventListener("change", layout);
  offs.push(() => narrow.removeEventListener("change", layout));
  offs.push(store.subscribe(() => {
    // A route shown by the lists ends what was asked for.
    for (const [mac, a] of asked) {
      const rx = store.device(mac), tx = store.device(a.tx);
      if (a.state === "failed" && rx && tx && routedTo(rx, tx)) asked.delete(mac);
    }
    rebuild();
  }));
  layout();

  return {
    unmount() {
      for (const off of offs) off();
      if (picker) picker.finish();
      if (grid) grid.destroy();
      if (list) list.destroy();
    },
  };
}
