// What the device and site pages share: a titled section, a result line next to a control,
// and one action run with its button held while it works. A failed action is shown twice:
// next to its control and in the shell's status line.
import { el } from "../dom.js";

// <section> with a heading; returns the section (append to it).
export function section(title, id) {
  return el("section", { class: "panel", id, "aria-labelledby": id + "-title" },
            el("h2", { id: id + "-title", text: title }));
}

// A line that tells how an action went (read by screen readers as it changes).
export function resultLine(id) {
  return el("p", { class: "result", id, role: "status" });
}

// kind: "ok" | "error" | "busy" | "" (plain).
export function showResult(line, text, kind) {
  line.textContent = text;
  line.className = kind ? "result " + kind : "result";
}

// The operator's text for a failure: the server's message, and the HTTP status when there is
// one (a 504 tells "the device did not answer" apart from a refusal).
function failureText(err) {
  if (err && typeof err.status === "number") {
    return err.status ? err.message + " (HTTP " + err.status + ")" : err.message;
  }
  return String((err && err.message) || err);
}

// Runs fn() with `button` disabled and "what…" on `line`. On failure: "what failed: why" on
// the line and in the status line, after onError(err) (which shows what the answer tells
// field by field); resolves to undefined then. `isAlive` tells whether the page is still
// shown (answers that come after it is left change nothing).
export async function runAction(ctx, { button, line, what, isAlive, onError }, fn) {
  const buttons = [].concat(button || []);
  for (const b of buttons) b.disabled = true;
  if (line) showResult(line, what + "\u2026", "busy");
  try {
    return await fn();
  } catch (err) {
    if (isAlive && !isAlive()) return undefined;
    if (onError) onError(err);
    const text = what + " failed: " + failureText(err);
    if (line) showResult(line, text, "error");
    ctx.notify(text, "error");
    return undefined;
  } finally {
    for (const b of buttons) b.disabled = false;
  }
}

// "1 device", "3 devices".
export function count(n, word) {
  return n + " " + word + (n === 1 ? "" : "s");
}

// "2.5 MB" style sizes for file choices and transfers.
export function sizeText(bytes) {
  if (bytes < 1024) return bytes + " B";
  if (bytes < 1024 * 1024) return (bytes / 1024).toFixed(1) + " KiB";
  return (bytes / (1024 * 1024)).toFixed(1) + " MiB";
}

// A label and its control in one row, with a place for the field's own result.
export function fieldRow(id, label, control, note) {
  control.id = id;
  const result = el("span", { class: "field-result", id: id + "-result" });
  control.setAttribute("aria-describedby", result.id);
  const check = control.type === "checkbox";
  return { row: el("div", { class: check ? "field check" : "field" },
                   el("label", { for: id, text: label }), control,
                   note ? el("span", { class: "field-note", text: note }) : null, result),
           result };
}
