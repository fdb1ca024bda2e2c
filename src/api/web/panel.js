// The routing panel: the matrix of receivers (rows) and transmitters (columns) from
// /api/v1/devices and /api/v1/routes, routes by clicking a cell, and the stored modes.
// Names (of devices and modes) are always inserted as text, never as HTML, each in its own
// <bdi> (or, inside a tooltip, between U+2068 and U+2069), so that right-to-left text in one
// name cannot reorder what stands around it.
"use strict";

const $ = (id) => document.getElementById(id);

// The token, when the server asks for one, is kept for this tab only. Every request says it
// carries JSON: the server takes no state change in any other form.
function headers() {
  const h = { "Content-Type": "application/json" };
  const token = sessionStorage.getItem("lumetraToken");
  if (token) h["Authorization"] = "Bearer " + token;
  return h;
}

async function call(method, path, body) {
  const res = await fetch(path, {
    method,
    headers: headers(),
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  let data = {};
  try {
    data = await res.json();
  } catch (e) {
    data = { error: "no JSON answer (HTTP " + res.status + ")" };
  }
  if (res.status === 401) $("token-label").hidden = false;
  return { status: res.status, data };
}

// `parts`: texts and elements (names from named()), in order.
function say(parts, ok) {
  const o = $("outcome");
  o.replaceChildren(...[].concat(parts));
  o.className = ok ? "ok" : "failed";
}

function text(tag, value, cls) {
  const e = document.createElement(tag);
  e.textContent = value;
  if (cls) e.className = cls;
  return e;
}

// A name as an isolated run of text.
function named(value) {
  return text("bdi", value, "name");
}

// A name inside a plain string (a tooltip): first-strong isolate .. pop directional isolate.
function isolated(value) {
  return "\u2068" + value + "\u2069";
}

// A header cell that shows a name.
function nameCell(value, cls) {
  const th = document.createElement("th");
  th.appendChild(named(value));
  if (cls) th.className = cls;
  return th;
}

let waitedForFirstScan = false;

async function loadMatrix() {
  const devices = await call("GET", "/api/v1/devices");
  const routes = await call("GET", "/api/v1/routes");
  if (devices.status !== 200 || routes.status !== 200) {
    say(named(devices.data.error || routes.data.error), false);
    return;
  }
  if (devices.data.generation === 0) {
    // lumetrad's first scan has not ended yet: the lists fill when it does.
    say("The first scan is running\u2026", true);
    waitedForFirstScan = true;
    setTimeout(loadMatrix, 1000);
    return;
  }
  if (waitedForFirstScan) {
    waitedForFirstScan = false;
    say("Found " + devices.data.devices.length + " devices", true);
  }
  const txs = devices.data.devices.filter((d) => d.kind === "tx");
  const table = $("matrix");
  table.replaceChildren();
  const head = document.createElement("tr");
  head.appendChild(text("th", "Rx \\ Tx"));
  for (const tx of txs) {
    const th = nameCell(tx.name || tx.mac);
    th.title = tx.mac + " channel " + tx.channel;
    head.appendChild(th);
  }
  table.appendChild(head);
  for (const route of routes.data.routes) {
    const row = document.createElement("tr");
    row.dataset.rx = route.rx;
    const th = nameCell(route.rxName || route.rx, "rx");
    th.title = route.rx + " channel " + route.channel;
    row.appendChild(th);
    for (const tx of txs) {
      const routed = route.tx === tx.mac;
      const td = text("td", routed ? "\u25cf" : "", routed ? "cell routed" : "cell");
      td.dataset.rx = route.rx;
      td.dataset.tx = tx.mac;
      td.title =
        "route " + isolated(route.rxName || route.rx) + " to " + isolated(tx.name || tx.mac);
      td.addEventListener("click", () => routeCell(td));
      row.appendChild(td);
    }
    table.appendChild(row);
  }
}

async function routeCell(td) {
  td.classList.add("busy");
  const r = await call("POST", "/api/v1/routes", { rx: td.dataset.rx, tx: td.dataset.tx });
  td.classList.remove("busy");
  say(
    r.status === 200
      ? "Route " + td.dataset.rx + " \u2192 " + td.dataset.tx + ": " + r.data.outcome
      : ["Route failed (HTTP " + r.status + "): ", named(r.data.error || r.data.detail || "")],
    r.status === 200
  );
  await loadMatrix();
}

async function loadModes() {
  const r = await call("GET", "/api/v1/modes");
  const list = $("modes");
  list.replaceChildren();
  if (r.status !== 200) return;
  if (r.data.modes.length === 0) list.appendChild(text("li", "No stored modes."));
  for (const name of r.data.modes) {
    const li = document.createElement("li");
    li.appendChild(named(name));
    const b = text("button", "Apply");
    b.type = "button";
    b.addEventListener("click", async () => {
      b.disabled = true;
      const a = await call("POST", "/api/v1/modes/" + encodeURIComponent(name) + "/apply", {});
      b.disabled = false;
      say(a.status === 200
            ? ["Mode \u201c", named(name), "\u201d applied"]
            : ["Mode \u201c", named(name), "\u201d: ", named(a.data.error || "HTTP " + a.status)],
          a.status === 200);
      await loadMatrix();
    });
    li.appendChild(b);
    list.appendChild(li);
  }
}

async function scan() {
  $("scan").disabled = true;
  say("Scanning\u2026", true);
  const r = await call("POST", "/api/v1/scan", {wait: true});
  $("scan").disabled = false;
  say(r.status === 200 ? "Found " + r.data.tx + " Tx and " + r.data.rx + " Rx"
                       : ["Scan failed: ", named(r.data.error || "HTTP " + r.status)],
      r.status === 200);
  await loadMatrix();
}

$("token").addEventListener("change", () => {
  sessionStorage.setItem("lumetraToken", $("token").value);
  loadMatrix();
  loadModes();
});
$("scan").addEventListener("click", scan);
$("refresh").addEventListener("click", () => { loadMatrix(); loadModes(); });
loadMatrix();
loadModes();
