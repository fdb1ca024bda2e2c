// The Scan button and its progress: POST /scan starts one in the background; GET /scan and the
// scan.* events tell how it goes. Shared by the pages that offer a scan.
import { el } from "../dom.js";

export class Scanner {
  constructor(ctx) {
    this.ctx = ctx;
    this.button = el("button", { type: "button", class: "primary", id: "scan" }, "Scan");
    this.progress = el("progress", { max: 100, "aria-label": "Scan progress", hidden: true });
    this.text = el("span", { class: "scan-text", role: "status" });
    this.element = el("div", { class: "scan" }, this.button, this.progress, this.text);
    this.state = null;
    this.timer = 0;
    this.ticker = 0;
    this.button.addEventListener("click", () => this.start());
    this.offs = [
      ctx.events.on("scan.started", (d) => this.show({ id: d.id, state: "running", seconds: d.seconds, startedAt: new Date().toISOString() })),
      ctx.events.on("scan.finished", (d) => this.finished(d)),
    ];
    ctx.api.get("/scan").then((s) => { if (s.state === "queued" || s.state === "running") this.show(s); }, () => {});
  }

  destroy() {
    for (const off of this.offs) off();
    clearTimeout(this.timer);
    clearInterval(this.ticker);
  }

  async start() {
    this.button.disabled = true;
    try {
      this.show(await this.ctx.api.send("POST", "/scan", {}));
    } catch (e) {
      this.button.disabled = false;
      this.ctx.notify("The scan could not start: " + e.message, "error");
    }
  }

  show(s) {
    if (this.state && this.state.id > s.id) return;
    const started = this.state && this.state.id === s.id ? this.state.began : performance.now();
    this.state = Object.assign({}, this.state && this.state.id === s.id ? this.state : {}, s, { began: started });
    if (s.state === "done") return this.done();
    this.button.disabled = true;
    this.progress.hidden = false;
    this.tick();
    clearInterval(this.ticker);
    this.ticker = setInterval(() => this.tick(), 250);
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.poll(), 1000);
  }

  // The scan runs seconds + 1 query rounds of about a second each.
  tick() {
    const s = this.state;
    if (!s) return;
    const total = ((s.seconds || 1) + 1) * 1000;
    const elapsed = performance.now() - s.began;
    this.progress.value = s.state === "queued" ? 0 : Math.min(95, (100 * elapsed) / total);
    this.text.textContent = s.state === "queued" ? "Scan waiting…" : "Scanning… " + Math.floor(elapsed / 1000) + " s";
  }

  async poll() {
    try {
      const s = await this.ctx.api.get("/scan");
      if (this.state && s.id === this.state.id) this.show(s);
    } catch (e) {
      this.timer = setTimeout(() => this.poll(), 2000);
    }
  }

  finished(d) {
    if (this.state && d.id < this.state.id) return;
    this.state = Object.assign({}, this.state, { id: d.id, state: "done", result: d });
    this.done();
  }

  done() {
    clearTimeout(this.timer);
    clearInterval(this.ticker);
    this.button.disabled = false;
    this.progress.value = 100;
    this.progress.hidden = true;
    const r = this.state.result;
    const text = r
      ? r.stopped ? "Scan stopped." : "Scan done: " + r.tx + " transmitters, " + r.rx + " receivers."
      : "Scan done.";
    this.text.textContent = text;
    if (r && !r.stopped) this.ctx.notify(text, "ok");
    this.state.result = null;
  }
}
