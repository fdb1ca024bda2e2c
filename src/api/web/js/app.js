// The shell: a hash router that mounts one page at a time in <main id="view">, the token
// prompt (asked when the API answers 401; the token is kept in sessionStorage for this tab,
// never in the URL), an in-page confirmation dialog and the status line.
import * as api from "./api.js";
import * as events from "./events.js";
import * as store from "./store.js";
import { append, clear, el } from "./dom.js";

// Hash -> page module and its parameters.
const ROUTES = [
  [/^#\/devices$/, "devices", () => ({})],
  [/^#\/routing$/, "routing", () => ({})],
  [/^#\/modes$/, "modes", () => ({})],
  [/^#\/site$/, "site", () => ({})],
  [/^#\/device\/([0-9A-Fa-f:-]{12,17})$/, "device", (m) => ({ mac: m[1].replace(/[:-]/g, "").toUpperCase() })],
];
const DEFAULT = "#/devices";

const $ = (id) => document.getElementById(id);
let current = null;  // {unmount} of the mounted page
let mountCount = 0;

// --- status line -----------------------------------------------------------------------
let notifyTimer = 0;
function notify(text, kind) {
  const s = $("status");
  s.className = "status " + (kind === "error" ? "error" : kind === "ok" ? "ok" : "info");
  s.textContent = String(text);
  clearTimeout(notifyTimer);
  // Successes fade after a while; errors stay until the next message.
  if (kind !== "error") {
    notifyTimer = setTimeout(() => {
      if (s.textContent !== String(text)) return;
      s.textContent = "";
      s.className = "status";
    }, 8000);
  }
}

// --- dialogs ---------------------------------------------------------------------------
// One open dialog at a time; each resolves with what the operator chose.
function runDialog(dialog, setup) {
  return new Promise((resolve) => {
    const form = dialog.querySelector("form");
    const onSubmit = (e) => {
      e.preventDefault();
      finish(e.submitter ? e.submitter.value : "ok");
    };
    const onCancel = (e) => {
      e.preventDefault();
      finish("cancel");
    };
    function finish(value) {
      form.removeEventListener("submit", onSubmit);
      dialog.removeEventListener("cancel", onCancel);
      dialog.close();
      resolve(value);
    }
    form.addEventListener("submit", onSubmit);
    dialog.addEventListener("cancel", onCancel);
    setup();
    dialog.showModal();
  });
}

let dialogChain = Promise.resolve();
function serial(fn) {
  const next = dialogChain.then(fn, fn);
  dialogChain = next.catch(() => {});
  return next;
}

// confirm({title, text, ok, danger}) -> Promise<boolean>. text: a string or a DOM node.
function confirm(options) {
  return serial(async () => {
    const dialog = $("confirm");
    const value = await runDialog(dialog, () => {
      $("confirm-title").textContent = options.title || "Confirm";
      const body = $("confirm-text");
      clear(body);
      if (options.text instanceof Node) body.appendChild(options.text);
      else append(body, [el("p", { text: options.text || "" })]);
      const ok = $("confirm-ok");
      ok.textContent = options.ok || "OK";
      ok.className = options.danger ? "danger" : "primary";
      setTimeout(() => $("confirm-cancel").focus(), 0);
    });
    return value === "ok";
  });
}

// The token prompt; several requests that meet a 401 at once share one prompt. Once the
// operator declined it, only their next action asks again (not the event stream's retries).
let tokenAsk = null;
let declined = false;
function askToken(options) {
  if (tokenAsk) return tokenAsk;
  if (declined && options && options.background) return Promise.resolve(false);
  tokenAsk = serial(async () => {
    const input = $("token-input");
    // A token the server refused is dropped at once: sent again (by the event stream's
    // retries) it would count as a wrong try and soon lock this address out.
    const refused = api.token();
    api.setToken("");
    const value = await runDialog($("token"), () => {
      $("token-text").textContent = refused
        ? "The server did not take the token. Enter its access token."
        : "This server asks for its access token.";
      input.value = "";
      setTimeout(() => input.focus(), 0);
    });
    if (value !== "ok" || !input.value) {
      declined = true;
      notify("No access token: the server answers nothing without one.", "error");
      return false;
    }
    declined = false;
    api.setToken(input.value.trim());
    input.value = "";
    events.restart();
    return true;
  }).finally(() => {
    tokenAsk = null;
  });
  return tokenAsk;
}

// --- router ----------------------------------------------------------------------------
function navigate(hash) {
  if (location.hash === hash) route();
  else location.hash = hash;
}

async function route() {
  let match = null;
  for (const [re, page, params] of ROUTES) {
    const m = re.exec(location.hash);
    if (m) {
      match = { page, params: params(m) };
      break;
    }
  }
  if (!match) {
    history.replaceState(null, "", DEFAULT);
    return route();
  }
  const ticket = ++mountCount;
  for (const a of document.querySelectorAll("nav a")) {
    const active = a.dataset.page === match.page || (match.page === "device" && a.dataset.page === "devices");
    if (active) a.setAttribute("aria-current", "page");
    else a.removeAttribute("aria-current");
  }
  let module;
  try {
    module = await import("./pages/" + match.page + ".js");
  } catch (e) {
    module = null;
  }
  if (ticket !== mountCount) return;  // another navigation came first
  if (current) {
    try {
      current.unmount();
    } catch (e) {
      console.error("unmount", e);
    }
    current = null;
  }
  const view = $("view");
  const root = el("div", { class: "page page-" + match.page });
  view.replaceChildren(root);
  view.scrollTop = 0;  // a page opens at its top, not where the last one was scrolled to
  if (!module || typeof module.mount !== "function") {
    append(root, [el("h1", { text: "Not available" }),
                  el("p", { text: "This page is not part of this server's console." })]);
    return;
  }
  current = module.mount(root, { api, store, events, params: match.params, navigate, confirm, notify });
}

// --- start -----------------------------------------------------------------------------
function showLive() {
  const live = $("live");
  const s = store.state();
  if (events.isConnected()) {
    live.textContent = "Live";
    live.className = "live on";
  } else {
    live.textContent = s.loaded ? "Reconnecting…" : "Connecting…";
    live.className = "live off";
  }
}

function main() {
  api.onUnauthorized(() => askToken());
  events.on("open", showLive);
  events.on("closed", showLive);
  events.start({ onUnauthorized: () => askToken({ background: true }) });
  store.start().catch((e) => notify("The device lists could not be read: " + e.message, "error"));
  window.addEventListener("hashchange", route);
  route();
}

// Exposed for tests and benchmarks that drive the page (nothing secret in it).
window.lumetra = { store, events, notify };

main();
