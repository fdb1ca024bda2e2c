// /api/v1/events read with fetch() (so that the token can go in the Authorization header; an
// EventSource cannot send one). Server-sent events are parsed by hand; on a reconnect the id of
// the last event goes in Last-Event-ID so the server sends what was missed, or "resync".
// Listeners: events.on(type, fn) -> off. Types besides the server's: "open" and "closed"
// (the stream's own state, data {connected}).
import { authHeaders } from "./api.js";

const listeners = new Map();  // type -> Set(fn)
let lastId = null;
let retryMs = 2000;
let controller = null;
let running = false;
let connected = false;
let onUnauthorized = null;
let again = false;  // reconnect at once (a new token), not after the retry time

function emit(type, data, id) {
  const set = listeners.get(type);
  if (set) for (const fn of [...set]) {
    try {
      fn(data, id);
    } catch (e) {
      console.error("event listener", type, e);
    }
  }
}

export function on(type, fn) {
  if (!listeners.has(type)) listeners.set(type, new Set());
  listeners.get(type).add(fn);
  return () => listeners.get(type).delete(fn);
}

export function isConnected() {
  return connected;
}

let connections = 0;

// "open" tells whether the server was asked for what was missed (resumed: a Last-Event-ID went
// with the request); a reconnection that could not ask (no event had come yet) has to read the
// lists again.
function setConnected(value, resumed) {
  if (connected === value) return;
  connected = value;
  if (value) connections += 1;
  emit(value ? "open" : "closed", { connected: value, resumed: !!resumed, first: connections === 1 });
}

// One event block's lines -> dispatch.
function dispatch(lines) {
  let type = "message", data = [], id = null;
  for (const line of lines) {
    if (line === "" || line.startsWith(":")) continue;
    const colon = line.indexOf(":");
    const field = colon < 0 ? line : line.slice(0, colon);
    let value = colon < 0 ? "" : line.slice(colon + 1);
    if (value.startsWith(" ")) value = value.slice(1);
    if (field === "event") type = value;
    else if (field === "data") data.push(value);
    else if (field === "id") id = value;
    else if (field === "retry" && /^\d+$/.test(value)) retryMs = Number(value);
  }
  if (id !== null) lastId = id;
  if (data.length === 0) return;
  let parsed;
  try {
    parsed = JSON.parse(data.join("\n"));
  } catch (e) {
    parsed = data.join("\n");
  }
  emit(type, parsed, id);
}

async function readOnce() {
  controller = new AbortController();
  const headers = authHeaders({ Accept: "text/event-stream" });
  const resumed = lastId !== null;
  if (resumed) headers["Last-Event-ID"] = lastId;
  const res = await fetch("/api/v1/events", { headers, cache: "no-store", signal: controller.signal });
  if (res.status === 401) {
    if (onUnauthorized && (await onUnauthorized())) again = true;  // at once, with the token
    return;
  }
  if (!res.ok || !res.body) throw new Error("HTTP " + res.status);
  setConnected(true, resumed);
  const reader = res.body.getReader();
  const decoder = new TextDecoder();
  let buffer = "";
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    buffer += decoder.decode(value, { stream: true });
    // Events end with an empty line; lines end with \n, \r\n or \r.
    let end;
    while ((end = buffer.search(/\r\n\r\n|\n\n|\r\r/)) >= 0) {
      const block = buffer.slice(0, end);
      buffer = buffer.slice(end + (buffer.startsWith("\r\n\r\n", end) ? 4 : 2));
      dispatch(block.split(/\r\n|\n|\r/));
    }
  }
}

// Reads the stream for as long as the page is open; reconnects after the server's retry time.
export async function start(options) {
  if (running) return;
  running = true;
  onUnauthorized = (options && options.onUnauthorized) || null;
  for (;;) {
    try {
      await readOnce();
    } catch (e) {
      /* dropped or refused: connect again */
    }
    setConnected(false);
    if (!again) await new Promise((r) => setTimeout(r, retryMs));
    again = false;
  }
}

// Drops the stream now and opens it again (a new token).
export function restart() {
  again = true;
  if (controller) controller.abort();
}
