// The device page's setup form: the fields of GET /devices/{mac}/setup (the address members
// are the address section's), Update sending only what the operator changed (PATCH), and each
// field's result next to it.
import { el, clear, isolate } from "../dom.js";
import { section, resultLine, showResult, runAction, fieldRow, count } from "./page_parts.js";

// The members the address section shows.
const ADDRESS = new Set(["dhcp", "ip", "mask", "gateway"]);

// One control for a value, as its description (GET .../setup's "fields") has it; value() gives
// it back in the record's type, or as typed when it is not one (lumetrad's refusal names the
// field and says what it takes).
function control(key, value, desc) {
  if (typeof value === "boolean") {
    const input = el("input", { type: "checkbox" });
    input.checked = value;
    return { input, value: () => input.checked, set: (v) => { input.checked = v; } };
  }
  const choices = (desc.choices || []).map((c) => [c.value, c.text]);
  if (typeof value === "number" && choices.length) {
    const select = el("select", {});
    const set = (v) => {
      // A code the list does not hold stays as it is (shown by its number), never replaced.
      const items = choices.some(([code]) => code === v) ? choices : [[v, String(v)], ...choices];
      clear(select, items.map(([code, text]) => el("option", { value: String(code), text })));
      select.value = String(v);
    };
    set(value);
    return { input: select, value: () => Number(select.value), set };
  }
  if (typeof value === "number") {
    const input = el("input", { type: "text", inputmode: "numeric", autocomplete: "off" });
    input.value = String(value);
    return {
      input,
      value: () => {
        const t = input.value.trim();
        return /^\d+$/.test(t) ? Number(t) : t;
      },
      set: (v) => { input.value = String(v); },
    };
  }
  const input = el("input", { type: "text", dir: desc.format === "name" ? "auto" : null,
                              autocomplete: "off", spellcheck: "false" });
  input.value = String(value);
  return { input, value: () => input.value, set: (v) => { input.value = String(v); } };
}

export function setupSection(ctx, mac, label, isAlive) {
  const node = section("Setup", "device-setup");
  const form = el("form", { class: "fields", id: "setup-form", novalidate: true });
  const fixed = el("dl", { class: "facts", id: "setup-fixed" });
  const update = el("button", { type: "submit", form: "setup-form", class: "primary",
                                id: "setup-update", text: "Update", disabled: true });
  const reread = el("button", { type: "button", id: "setup-read", text: "Read again" });
  const line = resultLine("setup-result");
  node.append(fixed, form, el("div", { class: "buttons" }, reread, update), line);

  let fields = new Map();  // key -> {ctl, result, row}
  let record = null;
  let described = new Map();  // key -> the field's description, from the last read

  const labelOf = (key) => (described.get(key) || {}).label || key;

  function show(setup) {
    record = setup;
    fields = new Map();
    clear(fixed);
    clear(form);
    for (const [key, value] of Object.entries(setup)) {
      if (ADDRESS.has(key) || key === "kind") continue;  // the address section's; the title's
      const desc = described.get(key) || {};
      const label = labelOf(key);
      if (desc.readOnly) {
        fixed.append(el("dt", { text: label }),
                     el("dd", { dataset: { key } }, String(value)));
        continue;
      }
      const ctl = control(key, value, desc);
      ctl.input.name = key;
      const { row, result } = fieldRow("setup-" + key, label, ctl.input, desc.unit);
      row.dataset.key = key;
      const mark = () => {
        const differs = ctl.value() !== setup[key];
        row.classList.toggle("changed", differs);
        result.textContent = differs ? "changed" : "";
        result.className = "field-result";
      };
      ctl.input.addEventListener("input", mark);
      ctl.input.addEventListener("change", mark);
      form.append(row);
      fields.set(key, { ctl, result, row });
    }
    update.disabled = fields.size === 0;
  }

  function fieldResults(answer) {
    const results = (answer && answer.fields) || {};
    for (const [key, f] of fields) {
      const r = results[key];
      f.result.textContent = r || "";
      const bad = r === "failed" || r === "not sent";
      f.result.className = "field-result" + (bad ? " error" : r ? " ok" : "");
    }
  }

  // Fields the operator changed and has not sent.
  function edited() {
    return [...fields.values()].some((f) => f.row.classList.contains("changed"));
  }

  async function read() {
    const answer = await runAction(ctx, { button: [reread, update], line,
                                          what: "Reading the setup", isAlive },
                                   () => ctx.api.get("/devices/" + mac + "/setup"));
    if (isAlive() && answer) {
      described = new Map((answer.fields || []).map((f) => [f.name, f]));
      show(answer.setup);
      showResult(line, "", "");
    }
    update.disabled = fields.size === 0;  // nothing to send before a record was read
  }

  form.addEventListener("submit", async (ev) => {
    ev.preventDefault();
    if (!record) return;
    const changes = {};
    for (const [key, f] of fields) {
      const v = f.ctl.value();
      if (v !== record[key]) changes[key] = v;
    }
    if (Object.keys(changes).length === 0) {
      showResult(line, "Nothing differs from the device: nothing was sent.", "");
      return;
    }
    const answer = await runAction(ctx, {
      button: [update, reread], line, what: "Update", isAlive,
      onError: (err) => {
        const body = err.body || {};
        if (body.setup) show(body.setup);
        if (body.fields) fieldResults(body);
        // The address policy names its field as people read it ("MAC address").
        const key = body.field === "MAC address" ? "mac" : body.field;
        if (key && fields.has(key)) {
          const f = fields.get(key);
          f.result.textContent = err.message;
          f.result.className = "field-result error";
          f.ctl.input.focus();
        }
      },
    }, () => ctx.api.send("PATCH", "/devices/" + mac + "/setup", changes));
    if (!answer || !isAlive()) return;
    if (answer.setup) show(answer.setup);
    fieldResults(answer);
    const sent = Object.values(answer.fields || {}).filter((r) => r === "sent").length;
    showResult(line, "Update done: " + count(sent, "field") + " sent.", "ok");
    ctx.notify(isolate(label()) + ": update done", "ok");
  });
  reread.addEventListener("click", async () => {
    if (edited() && !(await ctx.confirm({ title: "Read again",
                                          text: "Drop the changes that have not been sent?",
                                          ok: "Drop them" }))) {
      return;
    }
    if (isAlive()) read();
  });

  return { node, read };
}
