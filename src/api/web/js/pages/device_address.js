// The device page's address section: the record read from the device (GET .../address), and
// Apply sending the fields the operator changed (PUT). The address policy's refusal names its
// field: its message goes next to that field; one that `force` may let pass is offered again
// behind a confirmation.
import { el, clear, isolate } from "../dom.js";
import { section, resultLine, showResult, runAction, fieldRow } from "./page_parts.js";

// The record's members and the names the policy gives them in its messages.
const FIELDS = [
  ["ip", "IP address"],
  ["mask", "Netmask"],
  ["gateway", "Gateway"],
];

export function addressSection(ctx, mac, label, isAlive) {
  const node = section("Address", "device-address");
  const form = el("form", { class: "fields", id: "address-form", novalidate: true });
  const apply = el("button", { type: "submit", form: "address-form", class: "primary",
                               id: "address-apply",
                               text: "Apply", disabled: true });
  const reread = el("button", { type: "button", id: "address-read", text: "Read again" });
  const force = el("button", { type: "button", id: "address-force", text: "Apply anyway",
                               hidden: true });
  const line = resultLine("address-result");
  const details = el("ul", { class: "results", id: "address-requests" });
  node.append(el("p", { class: "hint", text: "A new address restarts the device." }), form,
              el("div", { class: "buttons" }, reread, apply, force), line, details);

  const inputs = {};
  const results = {};
  const byPolicyName = {};
  for (const [key, name] of FIELDS) {
    const input = el("input", { type: "text", inputmode: "decimal", autocomplete: "off",
                                spellcheck: "false", name: key });
    const r = fieldRow("address-" + key, name, input);
    inputs[key] = input;
    results[key] = r.result;
    byPolicyName[name.toLowerCase()] = key;
    form.append(r.row);
  }
  const dhcp = el("input", { type: "checkbox", name: "dhcp" });
  const dhcpRow = fieldRow("address-dhcp", "DHCP", dhcp);
  results.dhcp = dhcpRow.result;
  form.append(dhcpRow.row);

  let record = null;
  let refused = null;  // the changes a forceable refusal held back

  function clearResults() {
    for (const r of Object.values(results)) {
      r.textContent = "";
      r.className = "field-result";
    }
    clear(details);
    force.hidden = true;
    refused = null;
  }

  function show(r) {
    record = { ip: r.ip, mask: r.mask, gateway: r.gateway, dhcp: r.dhcp };
    for (const [key] of FIELDS) inputs[key].value = r[key];
    dhcp.checked = !!r.dhcp;
    apply.disabled = false;
  }

  function changes() {
    const c = {};
    for (const [key] of FIELDS) {
      const v = inputs[key].value.trim();
      if (v !== record[key]) c[key] = v;
    }
    if (dhcp.checked !== record.dhcp) c.dhcp = dhcp.checked;
    return c;
  }

  function showRequests(answer) {
    clear(details);
    for (const step of (answer && answer.results) || []) {
      details.append(el("li", { class: step.status === "sent" ? "ok" : "error",
                                text: step.request + ": " + step.status }));
    }
  }

  async function read() {
    clearResults();
    const answer = await runAction(ctx, { button: [reread, apply], line,
                                          what: "Reading the address", isAlive },
                                   () => ctx.api.get("/devices/" + mac + "/address"));
    if (isAlive() && answer) {
      show(answer);
      showResult(line, "", "");
    }
    apply.disabled = !record;  // nothing to compare with before a record was read
  }

  async function send(body) {
    const answer = await runAction(ctx, {
      button: [apply, reread, force], line, what: "Address change", isAlive,
      onError: (err) => {
        const b = err.body || {};
        showRequests(b);
        const key = b.field && byPolicyName[String(b.field).toLowerCase()];
        if (key) {
          results[key].textContent = err.message;
          results[key].className = "field-result error";
          inputs[key].focus();
        }
        if (b.code === "address_refused" && b.forceable) {
          refused = body;
          force.hidden = false;
        }
      },
    }, () => ctx.api.send("PUT", "/devices/" + mac + "/address", body));
    if (!answer || !isAlive()) return;
    showRequests(answer);
    if (answer.requested) show(answer.requested);
    if (answer.results && answer.results.length === 0) {
      showResult(line, "Nothing differs from the device: nothing was sent.", "");
    } else {
      const text = answer.rebooted ? "The device took the address and restarts."
                                   : "The device took the change.";
      showResult(line, text, "ok");
      ctx.notify(isolate(label()) + ": " + text, "ok");
    }
  }

  form.addEventListener("submit", (ev) => {
    ev.preventDefault();
    if (!record) return;
    clearResults();
    const body = changes();
    if (Object.keys(body).length === 0) {
      showResult(line, "Nothing differs from the device: nothing was sent.", "");
      return;
    }
    send(body);
  });
  force.addEventListener("click", async () => {
    if (!refused) return;
    const body = Object.assign({}, refused, { force: true });
    const ok = await ctx.confirm({
      title: "Apply anyway",
      text: "Give " + isolate(label()) + " this address although another device of the last " +
            "scan holds it?",
      ok: "Apply anyway",
    });
    if (!ok || !isAlive()) return;
    clearResults();
    send(body);
  });
  reread.addEventListener("click", async () => {
    if (record && Object.keys(changes()).length > 0 &&
        !(await ctx.confirm({ title: "Read again", text: "Drop the changes that have not been sent?",
                              ok: "Drop them" }))) {
      return;
    }
    if (isAlive()) read();
  });

  return { node, read };
}
