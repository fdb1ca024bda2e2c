// The Site page (#/site): the site file of the listed devices downloaded as a file (GET /site),
// and a site file chosen by the operator imported: first a dry run shows what would change on
// which device, and only a confirmed Apply sends it (POST /site/import).
import { el, name, clear, macText, isolate } from "../dom.js";
import { section, resultLine, showResult, runAction, fieldRow, count } from "./page_parts.js";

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

const ENDED = new Set(["done", "refused", "stopped"]);
const FOLLOW_MS = 500;

// A run lumetrad answers 202 for (it goes on in the background): its state at `follow`, read
// again until it has ended. Resolves to the ended state (or null once the page is left).
async function settled(ctx, answer, isAlive) {
  let state = answer;
  while (state && state.follow && !ENDED.has(state.state)) {
    await new Promise((r) => setTimeout(r, FOLLOW_MS));
    if (!isAlive()) return null;
    const path = String(state.follow).replace(/^\/api\/v1/, "");
    state = Object.assign(await ctx.api.get(path), { follow: state.follow });
  }
  return state;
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
                   el("td", { "data-label": head[0] }, c.name ? name(c.name) : "", " ",
                      el("span", { class: "mac", text: macText(c.mac) })),
                   el("td", { "data-label": head[1], text: c.field }),
                   el("td", { "data-label": head[2], dir: "auto", text: valueText(c.from) }),
                   el("td", { "data-label": head[3], dir: "auto", text: valueText(c.to) }),
                   withResult ? el("td", { "data-label": head[4],
                                           text: valueText(c.result) +
                                                 (c.message ? ": " + c.message : "") })
                              : null));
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
    }, async () => {
      const answer = await ctx.api.get("/site" + (withSetup.checked ? "?withSetup=true" : ""));
      if (!answer.follow) return answer;  // the file itself
      // The reads went on in the background: the finished export holds the file.
      const state = await settled(ctx, answer, isAlive);
      if (!state) return null;
      if (state.unread && state.unread.length > 0) {
        const err = new Error("some settings could not be read; they are empty in the file");
        err.body = { code: "site_unread", site: state.site, unread: state.unread };
        throw err;
      }
      if (state.state !== "done" || !state.site) throw new Error("the export " + state.state);
      return state.site;
    });
    if (!site || !isAlive()) return;
    save(site);
    const n = (site.devices || []).length;
    showResult(line, "Site file of " + count(n, "device") + " downloaded.", "ok");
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

// POST /site/import and, when it goes on in the background, its record until it has ended.
// A refusal, a device that failed or a stopped run throws (with the record as `body`).
async function importRun(ctx, site, dryRun, isAlive, force = false) {
  const body = force ? { site, dryRun, force } : { site, dryRun };
  const record = await settled(ctx, await ctx.api.send("POST", "/site/import", body), isAlive);
  if (!record) return null;
  const fail = (message) => {
    const err = new Error(message);
    err.body = record;
    throw err;
  };
  if (record.state === "refused") fail((record.refusal && record.refusal.error) || "refused");
  if (record.summary && record.summary.failed > 0) {
    fail("some devices did not take the file (see the table)");
  }
  if (record.state === "stopped") fail("the import stopped before it had gone through every device");
  return record;
}

// What an import record tells beside its changes: the problems met, a refusal's reasons, the
// devices the file and the lists do not share.
function recordNotes(record) {
  const notes = [];
  for (const p of (record.refusal && record.refusal.problems) || []) notes.push(["error", p]);
  for (const p of record.problems || []) notes.push(["error", p]);
  for (const d of record.devices || []) {
    if (d.result === "failed") notes.push(["error", macText(d.mac) + " (" + d.ip + "): failed"]);
  }
  const summary = record.summary || {};
  if ((summary.notFound || []).length) {
    notes.push(["", "In the file but not in the lists (left alone): " +
                    summary.notFound.map(macText).join(", ")]);
  }
  if ((summary.notInFile || []).length) {
    notes.push(["", "In the lists but not in the file (left alone): " +
                    summary.notInFile.map(macText).join(", ")]);
  }
  return el("ul", { class: "results", id: "site-notes" },
            notes.map(([cls, t]) => el("li", { class: cls || null, text: t })));
}

function importSection(ctx, isAlive) {
  const node = section("Import", "site-import");
  const file = el("input", { type: "file", name: "site", accept: ".json,application/json" });
  const check = el("button", { type: "button", class: "primary", id: "site-check",
                               text: "Show the differences" });
  const apply = el("button", { type: "button", id: "site-apply", text: "Apply", hidden: true });
  const force = el("button", { type: "button", id: "site-force", text: "Apply anyway",
                               hidden: true });
  const line = resultLine("site-import-result");
  const list = el("div", { id: "site-changes" });
  node.append(el("p", { class: "hint", text: "Nothing is sent before you have seen the " +
                                             "differences and confirmed them." }),
              el("div", { class: "fields" }, fieldRow("site-file", "Site file", file).row),
              el("div", { class: "buttons" }, check, apply, force), line, list);

  let checked = null;  // {site, changes, devices} of the last dry run
  let forceable = null;  // {site, refusal} of a refusal that force may let pass

  function reset() {
    checked = null;
    forceable = null;
    apply.hidden = true;
    force.hidden = true;
    check.className = "primary";
    clear(list);
  }
  function showRecord(record, withResult) {
    clear(list);
    if (!record || typeof record !== "object") return;
    if (Array.isArray(record.changes) && record.changes.length) {
      list.append(changesTable(record.changes, withResult));
    }
    list.append(recordNotes(record));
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
    const record = await runAction(ctx, { button: check, line, what: "Checking the file", isAlive,
                                          onError: (err) => refused(err, site, false) },
                                   () => importRun(ctx, site, true, isAlive));
    if (!record || !isAlive()) return;
    showRecord(record, false);
    const changes = record.changes || [];
    if (changes.length === 0) {
      showResult(line, "The devices already hold what " + isolate(chosen.name) +
                           " holds: nothing to send.", "ok");
      return;
    }
    const devices = new Set(changes.map((c) => c.mac)).size;
    checked = { site, changes, devices };
    showResult(line, count(changes.length, "change") + " on " + count(devices, "device") +
                         ". Nothing has been sent.", "");
    apply.textContent = "Apply " + count(changes.length, "change");
    apply.hidden = false;
    // The next step is the one drawn as the main button.
    apply.className = "primary";
    check.className = "";
  });

  apply.addEventListener("click", async () => {
    if (!checked) return;
    const { site, changes, devices } = checked;
    const ok = await ctx.confirm({
      title: "Import",
      text: "Send " + count(changes.length, "change") + " to " + count(devices, "device") +
            "? Devices whose address changes restart.",
      ok: "Apply",
    });
    if (!ok || !isAlive()) return;
    reset();
    const record = await runAction(ctx, { button: [apply, check], line, what: "Import", isAlive,
                                          onError: (err) => refused(err, site, true) },
                                   () => importRun(ctx, site, false, isAlive));
    if (!record || !isAlive()) return;
    done(record);
  });

  // The file checked again with force (what it would change, shown), confirmed, then sent.
  force.addEventListener("click", async () => {
    if (!forceable) return;
    const { site, refusal } = forceable;
    const preview = await runAction(ctx, { button: [force, check], line,
                                           what: "Checking the file", isAlive,
                                           onError: (err) => showRecord(err.body, false) },
                                    () => importRun(ctx, site, true, isAlive, true));
    if (!preview || !isAlive()) return;
    showRecord(preview, false);
    const changes = preview.changes || [];
    const devices = new Set(changes.map((c) => c.mac)).size;
    const ok = await ctx.confirm({
      title: "Apply anyway",
      text: "Send " + count(changes.length, "change") + " to " + count(devices, "device") +
            " although " +
            (refusal.mac ? macText(refusal.mac) + ": " : "") +
            String(refusal.error || "").replace(/; nothing was sent$/, "") + "? " +
            "Devices whose address changes restart.",
      ok: "Apply anyway",
      danger: true,
    });
    if (!ok || !isAlive()) return;
    reset();
    const record = await runAction(ctx, { button: [force, check], line, what: "Import", isAlive,
                                          onError: (err) => showRecord(err.body, true) },
                                   () => importRun(ctx, site, false, isAlive, true));
    if (!record || !isAlive()) return;
    done(record);
  });

  // A refusal: its record shown, and "Apply anyway" offered when force may let it pass (an
  // address another listed device holds).
  function refused(err, site, withResult) {
    showRecord(err.body, withResult);
    const r = (err.body && err.body.refusal) || {};
    if (r.code === "address_refused" && r.forceable) {
      forceable = { site, refusal: r };
      force.hidden = false;
    }
  }

  function done(record) {
    showRecord(record, true);
    const sm = record.summary || {};
    const text = "Import done: " + (sm.changed || 0) + " devices changed, " +
                 (sm.unchanged || 0) + " unchanged.";
    showResult(line, text, "ok");
    ctx.notify(text, "ok");
  }
  return { node };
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
