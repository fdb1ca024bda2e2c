// The device page's firmware upgrade: an image file chosen by the operator and the image's
// kind (a transmitter takes a Tx or an encoder image, a receiver an Rx image), sent to lumetrad
// (upload progress), then followed as lumetrad's job sends it to the device (job.progress
// events, and GET /jobs/{id} while no event comes). Stop drops an upload still going (no job
// is made of it) and asks lumetrad to end a job before its next chunk.
import { el, isolate } from "../dom.js";
import { section, resultLine, showResult, runAction, sizeText, fieldRow } from "./page_parts.js";

const IMAGES = { tx: [["tx", "Tx firmware"], ["encoder", "Encoder firmware"]],
                 rx: [["rx", "Rx firmware"]] };
const ENDED = new Set(["done", "failed", "stopped"]);
const POLL_MS = 1000;

export function firmwareSection(ctx, mac, kind, label, isAlive) {
  const node = section("Firmware", "device-firmware");
  const image = el("select", { name: "image" },
                   (IMAGES[kind] || IMAGES.tx.concat(IMAGES.rx)).map(
                       ([value, text]) => el("option", { value, text })));
  const file = el("input", { type: "file", name: "file" });
  const upgrade = el("button", { type: "button", class: "primary", id: "firmware-upgrade",
                                 text: "Upgrade" });
  const stop = el("button", { type: "button", id: "firmware-stop", text: "Stop",
                              disabled: true });
  const bar = el("progress", { id: "firmware-progress", max: "100", value: "0",
                               "aria-label": "Upgrade progress" });
  const phase = el("span", { class: "progress-text", id: "firmware-phase" });
  const line = resultLine("firmware-result");
  node.append(el("div", { class: "fields" },
                 fieldRow("firmware-image", "Image", image).row,
                 fieldRow("firmware-file", "Image file", file).row),
              el("div", { class: "buttons" }, upgrade, stop),
              el("div", { class: "progress", hidden: true, id: "firmware-progress-row" }, bar, phase),
              line);
  const progressRow = node.querySelector("#firmware-progress-row");

  let job = null;  // the job followed
  let uploading = null;  // the AbortController of the upload going
  let over = false;  // its end has been shown: a late answer of the poll changes nothing
  let poll = null;
  let offs = [];

  function progress(fraction, text) {
    progressRow.hidden = false;
    bar.value = Math.max(0, Math.min(100, Math.round(fraction * 100)));
    phase.textContent = text;
  }

  function followEnd() {
    if (poll) clearTimeout(poll);
    poll = null;
    for (const off of offs) off();
    offs = [];
  }

  function mine(j) {
    return j && job && j.id === job.id;
  }

  function showJob(j) {
    if (!isAlive() || !mine(j) || over) return;
    job = j;
    const d = (j.devices || []).find((x) => x.mac === mac) || {};
    const sent = d.bytesSent ?? j.bytesSent ?? 0;
    const total = d.totalBytes ?? j.totalBytes ?? 0;
    if (!ENDED.has(j.state)) {
      stop.disabled = false;
      upgrade.disabled = true;
      progress(total ? sent / total : 0,
               (j.state === "queued" ? "Waiting for the device queue" : "Sending to the device") +
                   (total ? ": " + sizeText(sent) + " of " + sizeText(total) : ""));
      return;
    }
    followEnd();
    over = true;
    stop.disabled = true;
    upgrade.disabled = false;
    const why = d.message || d.result || j.message || "";
    if (j.state === "done") {
      progress(1, "Done");
      showResult(line, "Upgrade done" + (d.result ? ": " + d.result : "."), "ok");
      ctx.notify(isolate(label()) + ": upgrade done", "ok");
    } else {
      const text = (j.state === "stopped" ? "Upgrade stopped" : "Upgrade failed") +
                   (why ? ": " + why : ".");
      phase.textContent = j.state === "stopped" ? "Stopped" : "Failed";
      showResult(line, text, j.state === "stopped" ? "" : "error");
      ctx.notify(isolate(label()) + ": " + text, j.state === "stopped" ? "ok" : "error");
    }
  }

  // Events carry the job as it goes; the poll covers a stream that is not connected.
  function follow(j) {
    followEnd();
    job = j;
    over = false;
    showResult(line, "", "");
    offs.push(ctx.events.on("job.progress", showJob), ctx.events.on("job.done", showJob));
    const tick = async () => {
      poll = null;
      if (!isAlive() || over) return;
      try {
        showJob(await ctx.api.get("/jobs/" + ctx.api.seg(job.id)));
      } catch (err) {
        if (!isAlive()) return;
        phase.textContent = "The job's state cannot be read: " + err.message;
      }
      if (isAlive() && !over) poll = setTimeout(tick, POLL_MS);
    };
    poll = setTimeout(tick, POLL_MS);
    showJob(j);
  }

  upgrade.addEventListener("click", async () => {
    const chosen = file.files && file.files[0];
    if (!chosen) {
      showResult(line, "Choose an image file first.", "error");
      file.focus();
      return;
    }
    const imageText = image.options[image.selectedIndex].text;
    const ok = await ctx.confirm({
      title: "Upgrade",
      text: "Send " + isolate(chosen.name) + " (" + sizeText(chosen.size) + ") to " +
            isolate(label()) + " as its " + imageText + "? Its video stops while it takes the " +
            "image and restarts.",
      ok: "Upgrade",
    });
    if (!ok || !isAlive()) return;
    showResult(line, "", "");
    progress(0, "Uploading to lumetrad");
    const controller = new AbortController();
    uploading = controller;
    stop.disabled = false;
    let cut = false;
    const answer = await runAction(ctx, { button: upgrade, line, what: "Upgrade", isAlive,
                                          onError: () => { progressRow.hidden = true; } },
      async () => {
        try {
          return await ctx.api.upload(
              "/devices/" + mac + "/firmware?image=" + ctx.api.seg(image.value), chosen,
              (sent, total) => {
                if (isAlive()) progress(total ? sent / total : 0,
                                        "Uploading to lumetrad: " + sizeText(sent) + " of " +
                                            sizeText(total));
              },
              { signal: controller.signal });
        } catch (err) {
          if (err.code !== "aborted") throw err;
          cut = true;
          return null;
        }
      });
    if (uploading === controller) uploading = null;
    if (!isAlive()) return;
    if (cut) {
      stop.disabled = true;
      phase.textContent = "Stopped";
      const text = "Upgrade stopped: the image was not sent (the upload was dropped).";
      showResult(line, text, "");
      ctx.notify(isolate(label()) + ": " + text, "ok");
      return;
    }
    if (!answer) {
      stop.disabled = true;
      return;
    }
    if (answer.job) follow(answer.job);
  });

  stop.addEventListener("click", async () => {
    if (uploading) {
      uploading.abort();
      return;
    }
    if (!job) return;
    const id = job.id;
    await runAction(ctx, { button: stop, line, what: "Stop", isAlive },
                    () => ctx.api.send("DELETE", "/jobs/" + ctx.api.seg(id)));
    // The job may have ended while the request went (an event tells it).
    stop.disabled = !job || over;
  });

  // A job for this device that runs already (started before the page was opened).
  async function resume() {
    try {
      const answer = await ctx.api.get("/jobs");
      const jobs = Array.isArray(answer) ? answer : answer.jobs || [];
      const running = jobs.find((j) => !ENDED.has(j.state) &&
                                        (j.devices || []).some((d) => d.mac === mac));
      if (running && isAlive() && !job) follow(running);
    } catch (err) {
      /* no job list: nothing to resume */
    }
  }

  // Leaving the page lets an upload go on: its job is picked up (resume) when the page opens.
  return { node, resume, dispose: followEnd };
}
