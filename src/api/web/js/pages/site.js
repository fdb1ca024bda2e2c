// The Site page (#/site): the site file of the listed devices downloaded as a file (GET /site),
// and a site file chosen by the operator imported: first a dry run shows what would change on
// which device, and only a confirmed Apply sends it (POST /site/import).
import { el, name, clear, macText, isolate } from "../dom.js";
import { section, resultLine, showResult, runAction, fieldRow } from "./page_parts.js";

function stamp(date) {
  const p = (n) => String(n).padStart(2, "0");
  return date.getFullYear() + p(date.getMonth() + 1) + p(date.getDate()) + "-" +
         p(date.getHours()) + p(date.getMinutes());
}

// Hands the browser a file to save (an object URL on a link with `download`).
function saveFile(fileName, text) {
  const url = URL.createObjectURL(new Blob([text], { type: "application/json" }));
  const a = el("a", { href: url, download: fileName, hidden: true });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function valueText(v) {
  if (v === null || v === undefined) return "\u2013";
  return typeof v === "object" ? JSON.stringify(v) : String(v);
}

// The changes of an import answer as a table: device, field, from, to (and the result).
function changesTable(changes, withResult) {
  const head = ["Device", "Field", "From", "To"].concat(withResult ? ["Result"] : []);
  const body = el("tbody", {});
  for (const c of changes) {
    const ok = c.result === undefined || c.result === "sent" || c.result === "unchanged" ||
               c.result === "done";
    body.append(el("tr", { class: withResult ? (ok ? "ok" : "error") : null,
                           dataset: { mac: c.mac || "", field: c.field || "" } },
                   el("td", {}, c.name ? name(c.name) : "", " ",
                      el("span", { class: "mac", text: macText(c.mac) })),
                   el("td", { text: c.field }),
                   el("td", { dir: "auto", text: valueText(c.from) }),
                   el("td", { dir: "auto", text: valueText(c.to) }),
                   withResult ? el("td", { text: valueText(c.result) +
                                             (c.message ? ": " + c.message : "") }) : null));
  }
  return el("div", { class: "scroll" },
            el("table", { class: "changes" },
               el("thead", {}, el("tr", {}, head.map((h) => el("th", { scope: "col", text: h })))),
               body));
}

function downloadSection(ctx, isAlive) {
  const node = section("Download", "site-download");
  const withSetup = el("input", { type: "checkbox", name: "withSetup" });
  const button = el("button", { type: "button", class: "primary", id: "site-download-button",
                                text: "Download site file" });
  const again = el("button", { type: "button", id: "site-download-anyway",
                               text: "Download anyway", hidden: true });
  const line = resultLine("site-download-result");
  const unreadList = el("ul", { class: "results", id: "site-unread" });
  node.append(el("p", { class: "hint", text: "The listed devices with their address settings, " +
                                             "read from each device." }),
              el("div", { class: "fields" },
                 fieldRow("site-with-setup", "With the setup fields", withSetup).row),
              el("div", { class: "buttons" }, button, again), line, unreadList);

  let partial = null;  // a file some of whose settings could not be read
  const fileName = () => "lumetra-site-" + stamp(new Date()) + ".json";
  const save = (site) => saveFile(fileName(), JSON.stringify(site, null, 2) + "\n");

  button.addEventListener("click", async () => {
    again.hidden = true;
    partial = null;
    clear(unreadList);
    const site = await runAction(ctx, {
      button, line, what: "Download", isAlive,
      onError: (err) => {
        const b = err.body || {};
        if (b.code !== "site_unread" || !b.site) return;
        partial = b.site;
        again.hidden = false;
        for (const u of b.unread || []) {
          unreadList.append(el("li", { class: "error",
                                       text: macText(u.mac) + ": " + (u.failed || []).join(", ") }));
        }
      },
    }, () => ctx.api.get("/site" + (withSetup.checked ? "?withSetup=true" : "")));
    if (!site || !isAlive()) return;
    save(site);
    const n = (site.devices || []).length;
    showResult(line, "Site file of " + n + (n === 1 ? " device" : " devices") + " downloaded.", "ok");
  });
  again.addEventListener("click", () => {
    if (!partial) return;
    save(partial);
    again.hidden = true;
    showResult(line, "Site file downloaded; the settings that could not be read are empty in it.",
               "");
  });
  return { node };
}

function importSection(ctx, isAlive) {
  const node = section("Import", "site-import");
  const file = el("input", { type: "file", name: "site", accept: ".json,application/json" });
  const check = el("button", { type: "button", class: "primary", id: "site-check",
                               text: "Show the differences" });
  const apply = el("button", { type: "button", id: "site-apply", text: "Apply", hidden: true });
  const line = resultLine("site-import-result");
  const list = el("div", { id: "site-changes" });
  node.append(el("p", { class: "hint", text: "Nothing is sent before you have seen the " +
                                             "differences and confirmed them." }),
              el("div", { class: "fields" }, fieldRow("site-file", "Site file", file).row),
              el("div", { class: "buttons" }, check, apply), line, list);

  let checked = null;  // {site, changes} of the last dry run

  function reset() {
    checked = null;
    apply.hidden = true;
    clear(list);
  }
  file.addEventListener("change", () => {
    reset();
    showResult(line, "", "");
  });

  check.addEventListener("click", async () => {
    reset();
    const chosen = file.files && file.files[0];
    if (!chosen) {
      showResult(line, "Choose a site file first.", "error");
      file.focus();
      return;
    }
    let site;
    try {
      site = JSON.parse(await chosen.text());
      if (!site || typeof site !== "object" || Array.isArray(site)) throw new Error("not an object");
    } catch (e) {
      showResult(line, isolate(chosen.name) + " is not a site file (JSON): " + e.message, "error");
      return;
    }
    const answer = await runAction(ctx, { button: check, line, what: "Checking the file", isAlive },
                                   () => ctx.api.send("POST", "/site/import",
                                                      { site, dryRun: true }));
    if (!answer || !isAlive()) return;
    const changes = answer.changes || [];
    if (changes.length === 0) {
      showResult(line, "The devices already hold what " + isolate(chosen.name) +
                           " holds: nothing to send.", "ok");
      return;
    }
    const devices = new Set(changes.map((c) => c.mac)).size;
    checked = { site, changes, devices, fileName: chosen.name };
    list.append(changesTable(changes, false));
    showResult(line, changes.length + (changes.length === 1 ? " change" : " changes") + " on " +
                         devices + (devices === 1 ? " device" : " devices") + ". Nothing has been sent.", "");
    apply.textContent = "Apply " + changes.length + (changes.length === 1 ? " change" : " changes");
    apply.hidden = false;
  });

  apply.addEventListener("click", async () => {
    if (!checked) return;
    const { site, changes, devices } = checked;
    const ok = await ctx.confirm({
      title: "Import",
      text: "Send " + changes.length + (changes.length === 1 ? " change" : " changes") + " to " +
            devices + (devices === 1 ? " device" : " devices") + "? Devices whose address " +
            "changes restart.",
      ok: "Apply",
    });
    if (!ok || !isAlive()) return;
    const shown = (b) => {
      clear(list);
      if (b && Array.isArray(b.changes)) list.append(changesTable(b.changes, true));
    };
    const answer = await runAction(ctx, {
      button: [apply, check], line, what: "Import", isAlive,
      onError: (err) => shown(err.body),
    }, () => ctx.api.send("POST", "/site/import", { site, dryRun: false }));
    apply.hidden = true;
    checked = null;
    if (!answer || !isAlive()) return;
    shown(answer);
    showResult(line, "Import done" + (answer.summary ? ": " + summaryText(answer.summary) : "."), "ok");
    ctx.notify("Import done", "ok");
  });
  return { node };
}

function summaryText(summary) {
  if (typeof summary === "string") return summary;
  return Object.entries(summary).map(([k, v]) => k + " " + v).join(", ");
}

export function mount(root, ctx) {
  let alive = true;
  const isAlive = () => alive;
  root.append(el("div", { class: "site-page" },
                 el("h1", { class: "page-title", text: "Site" }),
                 el("div", { class: "sections" }, downloadSection(ctx, isAlive).node,
                    importSection(ctx, isAlive).node)));
  return { unmount() { alive = false; } };
}
