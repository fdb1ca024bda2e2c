// Small DOM helpers. Text always goes in through textContent (text nodes), never as HTML, and
// device names are shown as isolated runs (<bdi>), so that a name that looks like markup stays
// text and one that runs right to left cannot reorder what stands around it.

// el("button", {class: "primary", onclick: fn, "aria-label": "..."}, "text", childNode, ...)
// attrs: "class", "text" (textContent), "dataset" (object), "on<event>" (listeners), a boolean
// (set when true), anything else through setAttribute. "style" and "html" are refused: the
// content policy forbids inline style and data never becomes markup.
export function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  if (attrs) {
    for (const [key, value] of Object.entries(attrs)) {
      if (value === undefined || value === null || value === false) continue;
      if (key === "class") e.className = value;
      else if (key === "text") e.textContent = String(value);
      else if (key === "dataset") Object.assign(e.dataset, value);
      else if (key.startsWith("on") && typeof value === "function") {
        e.addEventListener(key.slice(2), value);
      } else if (key === "style" || key === "html" || key === "innerHTML") {
        throw new Error("el(): " + key + " is not allowed");
      } else if (value === true) e.setAttribute(key, "");
      else e.setAttribute(key, String(value));
    }
  }
  append(e, children);
  return e;
}

// Appends strings (as text nodes), nodes, and arrays of either; skips null/undefined/false.
export function append(parent, children) {
  for (const c of children) {
    if (c === null || c === undefined || c === false) continue;
    if (Array.isArray(c)) append(parent, c);
    else if (c instanceof Node) parent.appendChild(c);
    else parent.appendChild(document.createTextNode(String(c)));
  }
  return parent;
}

// A device (or mode) name as an isolated run of text.
export function name(value, cls) {
  const b = document.createElement("bdi");
  b.className = cls ? "name " + cls : "name";
  b.textContent = String(value ?? "");
  return b;
}

// A name inside a plain string (a status line, a label): first-strong isolate .. pop
// directional isolate.
export function isolate(value) {
  return "\u2068" + String(value ?? "") + "\u2069";
}

// Replaces an element's children.
export function clear(e, ...children) {
  e.replaceChildren();
  return append(e, children);
}

// The mark of a device found outside lumetrad's own subnet (through a router), as visible
// text; null for a device of the subnet.
export function remoteMark(device) {
  return device && device.remote
    ? el("span", { class: "remote-mark", title: "Outside lumetrad's subnet", text: "remote" })
    : null;
}

// 0211AABBCCDD -> 02:11:AA:BB:CC:DD
export function macText(mac) {
  return String(mac || "").replace(/(..)(?!$)/g, "$1:");
}

// A search over device records: matches(record, query), the query in lower case. The text
// searched, fields(record) joined, is kept per record (a record is replaced when it changes).
export function searcher(fields) {
  const texts = new WeakMap();
  return (record, query) => {
    let text = texts.get(record);
    if (text === undefined) {
      text = fields(record).join("\n").toLowerCase();
      texts.set(record, text);
    }
    return text.includes(query);
  };
}

// The screen width below which the pages take their narrow layout (the style sheets'
// "max-width: 699px" rules).
export const NARROW = "(max-width: 699px)";
// The Devices page's tables need about 900 px (the receivers' columns); below this width it
// shows cards, one list at a time (devices.css, "max-width: 959px").
export const DEVICE_CARDS = "(max-width: 959px)";

// Calls fn once per animation frame at most, however often it is asked for.
export function frameThrottle(fn) {
  let asked = false;
  return () => {
    if (asked) return;
    asked = true;
    requestAnimationFrame(() => {
      asked = false;
      fn();
    });
  };
}
