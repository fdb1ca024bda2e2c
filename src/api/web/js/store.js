// The device lists kept live: loaded from /devices, then changed by the events (device.*,
// route); "resync" (events were missed) loads them again. Each event carries the lists'
// generation: one not newer than the loaded lists is in them already and is skipped.
// A receiver's route is the first listed transmitter on its channel, as the server gives it.
import * as api from "./api.js";
import * as events from "./events.js";

const byMac = new Map();
// The lists in listing order, made again from byMac (in the order devices were first listed)
// only when a device came or went since: a scan that changes 10,000 devices costs one pass.
const firstListed = new Map();  // mac -> sequence number
let nextSeq = 0;
let txList = [];
let rxList = [];
const position = new Map();  // mac -> index in its list, while the lists are current
let stale = false;
let baseGeneration = -1;  // the generation of the loaded lists; -1: not loaded
let generation = 0;
let takenAt = null;
let txByChannel = null;  // Map channel -> tx device, built when asked
let loading = null;
let queued = [];  // events that came while loading
let version = 0;
let error = null;
const subscribers = new Set();
let pending = null;  // the change summary to hand the subscribers, once per frame

function changed(kind, mac) {
  version += 1;
  if (kind !== "rx") txByChannel = null;
  if (!pending) {
    pending = { reload: false, macs: new Set() };
    requestAnimationFrame(flush);
  }
  if (kind === "reload") pending.reload = true;
  else if (mac) pending.macs.add(mac);
}

function flush() {
  const change = pending;
  pending = null;
  for (const fn of [...subscribers]) {
    try {
      fn(change);
    } catch (e) {
      console.error("store subscriber", e);
    }
  }
}

function current() {
  if (!stale) return;
  const all = [...byMac.values()].sort((a, b) => firstListed.get(a.mac) - firstListed.get(b.mac));
  txList = all.filter((d) => d.kind === "tx");
  rxList = all.filter((d) => d.kind === "rx");
  position.clear();
  txList.forEach((d, i) => position.set(d.mac, i));
  rxList.forEach((d, i) => position.set(d.mac, i));
  stale = false;
}

function put(device) {
  const old = byMac.get(device.mac);
  byMac.set(device.mac, device);
  if (!firstListed.has(device.mac)) firstListed.set(device.mac, nextSeq++);
  if (old && old.kind === device.kind && !stale) {
    (device.kind === "tx" ? txList : rxList)[position.get(device.mac)] = device;
  } else {
    stale = true;
  }
  changed(old && old.kind !== device.kind ? "reload" : device.kind, device.mac);
}

function remove(mac) {
  const old = byMac.get(mac);
  if (!old) return;
  byMac.delete(mac);
  stale = true;
  changed(old.kind, mac);
}

function apply(type, data) {
  if (!data || typeof data !== "object") return;
  if (typeof data.generation === "number") {
    if (data.generation <= baseGeneration) return;
    generation = Math.max(generation, data.generation);
  }
  if (type === "device.appeared" || type === "device.changed") put(data.device);
  else if (type === "device.gone") remove(data.device.mac);
  else if (type === "route") {
    const rx = byMac.get(data.rx);
    if (rx && rx.channel !== data.channel) put(Object.assign({}, rx, { channel: data.channel }));
  }
}

function onEvent(type) {
  return (data) => {
    if (baseGeneration < 0) queued.push([type, data]);
    else apply(type, data);
  };
}

// Loads the lists (again). Resolves once they are in.
function load() {
  if (loading) return loading;
  loading = (async () => {
    try {
      const answer = await api.get("/devices");
      byMac.clear();
      firstListed.clear();
      nextSeq = 0;
      for (const d of answer.devices) {
        byMac.set(d.mac, d);
        firstListed.set(d.mac, nextSeq++);
      }
      stale = true;
      txByChannel = null;
      baseGeneration = generation = answer.generation;
      takenAt = answer.takenAt;
      error = null;
      const backlog = queued;
      queued = [];
      for (const [type, data] of backlog) apply(type, data);
    } catch (e) {
      error = e;
      throw e;
    } finally {
      loading = null;
      changed("reload");
    }
  })();
  return loading;
}

let started = false;

// Listens to the events and loads the lists; the stream is opened first so that nothing that
// happens during the load is lost.
export function start() {
  if (started) return load();
  started = true;
  for (const t of ["device.appeared", "device.changed", "device.gone", "route"]) events.on(t, onEvent(t));
  events.on("resync", () => load().catch(() => {}));
  // A stream resumed with Last-Event-ID sends what was missed (or "resync"); a reconnection
  // that could not resume, or a load that failed, reads the lists again.
  events.on("open", (info) => {
    if (baseGeneration < 0 || error || (!info.first && !info.resumed)) load().catch(() => {});
  });
  return load();
}

export function devices() {
  current();
  return txList.concat(rxList);
}

export function transmitters() {
  current();
  return txList;
}

export function receivers() {
  current();
  return rxList;
}

export function device(mac) {
  return byMac.get(mac) || null;
}

function txOnChannel(channel) {
  if (!txByChannel) {
    current();
    txByChannel = new Map();
    for (const t of txList) if (!txByChannel.has(t.channel)) txByChannel.set(t.channel, t);
  }
  return txByChannel.get(channel) || null;
}

// The transmitter a receiver shows (or null).
export function routeOf(rxMac) {
  const rx = byMac.get(rxMac);
  return rx ? txOnChannel(rx.channel) : null;
}

// A record the server answered with (PATCH, a route) taken at once, before its event comes.
export function update(deviceRecord) {
  if (deviceRecord && deviceRecord.mac) put(deviceRecord);
}

export function setChannel(mac, channel) {
  const d = byMac.get(mac);
  if (d && d.channel !== channel) put(Object.assign({}, d, { channel }));
}

export function subscribe(fn) {
  subscribers.add(fn);
  return () => subscribers.delete(fn);
}

export function state() {
  return { loaded: baseGeneration >= 0, generation, takenAt, version, error };
}
