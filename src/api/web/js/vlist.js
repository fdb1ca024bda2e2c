// Virtual lists and grids: only the rows (and columns) in view, plus a few around them, are in
// the document, so 10,000 devices cost as little as 20. Elements are positioned with the
// CSS object model (el.style.transform), which the content policy allows (it forbids style
// attributes in markup only).
import { frameThrottle } from "./dom.js";

const OVERSCAN = 4;

// A vertical list of rows of one height (one row may be taller: `tall`, {index, height}).
// options: {rowHeight, render(index, reused) -> element}. render gets a pooled element to fill
// (or null: it makes one) and returns the element to show, which may be one of its own (an
// editor that must keep its focus); elements it returns are moved, never re-created.
export class VList {
  constructor(scroller, options) {
    this.scroller = scroller;
    this.rowHeight = options.rowHeight;
    this.renderRow = options.render;
    this.count = 0;
    this.tall = null;  // {index, height}
    this.shown = new Map();  // index -> element
    this.pool = [];
    this.sizer = document.createElement("div");
    this.sizer.className = "vlist-sizer";
    scroller.classList.add("vlist");
    scroller.appendChild(this.sizer);
    this.schedule = frameThrottle(() => this.draw(false));
    this.onScroll = () => this.schedule();
    scroller.addEventListener("scroll", this.onScroll, { passive: true });
    this.resize = new ResizeObserver(() => this.schedule());
    this.resize.observe(scroller);
  }

  destroy() {
    this.scroller.removeEventListener("scroll", this.onScroll);
    this.resize.disconnect();
  }

  top(i) {
    const t = this.tall;
    return i * this.rowHeight + (t && i > t.index ? t.height - this.rowHeight : 0);
  }

  height(i) {
    return this.tall && this.tall.index === i ? this.tall.height : this.rowHeight;
  }

  indexAt(y) {
    const t = this.tall;
    if (t && y >= this.top(t.index) + t.height) return Math.floor((y - (t.height - this.rowHeight)) / this.rowHeight);
    if (t && y >= this.top(t.index)) return t.index;
    return Math.floor(y / this.rowHeight);
  }

  setCount(n) {
    this.count = n;
    if (this.tall && this.tall.index >= n) this.tall = null;
    this.draw(true);
  }

  // Draws the rows in view again (their data changed).
  refresh() {
    this.draw(true);
  }

  draw(all) {
    const total = this.count ? this.top(this.count - 1) + this.height(this.count - 1) : 0;
    this.sizer.style.height = total + "px";
    const s = this.scroller;
    const first = Math.max(0, this.indexAt(s.scrollTop) - OVERSCAN);
    const last = Math.min(this.count - 1, this.indexAt(s.scrollTop + Math.max(s.clientHeight, this.rowHeight)) + OVERSCAN);
    for (const [i, e] of this.shown) {
      if (i < first || i > last) {
        this.shown.delete(i);
        this.release(e);
      }
    }
    for (let i = first; i <= last; i++) {
      const had = this.shown.get(i);
      if (had && !all) continue;
      this.shown.delete(i);
      const reused = had ? (had.vlistOwn ? null : had) : this.pool.pop() || null;
      const e = this.renderRow(i, reused);
      this.shown.set(i, e);
      if (reused && e !== reused) this.release(reused);
      if (had && had !== e && had !== reused) this.release(had);
      e.classList.add("vrow");
      e.style.transform = "translateY(" + this.top(i) + "px)";
      e.style.height = this.height(i) + "px";
    }
    // The rows stand in the document in their order, so that Tab goes from one to the next;
    // only those out of place move (a row with the focus keeps it).
    let prev = this.sizer;
    for (let i = first; i <= last; i++) {
      const e = this.shown.get(i);
      if (e.previousSibling !== prev || e.parentNode !== this.scroller) this.scroller.insertBefore(e, prev.nextSibling);
      prev = e;
    }
  }

  // A row element out of view: pooled ones are kept for reuse out of the document; the page's
  // own are taken out (unless still shown at another index).
  release(e) {
    if (!e.vlistOwn) {
      e.remove();
      if (!this.pool.includes(e)) this.pool.push(e);
    } else if (![...this.shown.values()].includes(e)) {
      e.remove();
    }
  }
}

// Marks an element as the page's own (not pooled): VList moves it but never reuses it.
export function own(e) {
  e.vlistOwn = true;
  return e;
}

// A grid of rows x columns with row headers on the left and column headers on top that stay
// in view while the cells scroll (sticky), drawing only the cells in view. Keyboard: the grid
// is one tab stop; arrows, Home/End, Page Up/Down move the active cell, Enter or Space
// activates it (as a click does).
// options: {rowHeight, colWidth, rowHeaderWidth, colHeaderHeight, label,
//           cell(r, c, el), rowHeader(r, el), colHeader(c, el), corner(el), activate(r, c)}
export class VGrid {
  constructor(host, options) {
    this.o = options;
    this.rows = 0;
    this.cols = 0;
    this.active = { r: 0, c: 0 };
    this.cells = new Map();  // r * cols + c -> el
    this.rowHeads = new Map();
    this.colHeads = new Map();
    this.bodyRows = new Map();  // r -> the row element holding that row's cells
    this.pools = { cell: [], row: [], col: [], brow: [] };
    this.id = "vg" + Math.random().toString(36).slice(2, 8);

    const s = (this.scroller = document.createElement("div"));
    s.className = "vgrid";
    s.tabIndex = 0;
    s.setAttribute("role", "grid");
    if (options.label) s.setAttribute("aria-label", options.label);
    this.canvas = document.createElement("div");
    this.canvas.className = "vg-canvas";
    this.top = document.createElement("div");
    this.top.className = "vg-top";
    this.top.setAttribute("role", "row");
    this.cornerEl = document.createElement("div");
    this.cornerEl.className = "vg-corner";
    this.cornerEl.setAttribute("role", "columnheader");
    this.top.appendChild(this.cornerEl);
    // The row headers stay in view on the left, apart from their rows' cells; each cell's
    // label names its row, so they are left out of the accessibility tree.
    this.left = document.createElement("div");
    this.left.className = "vg-left";
    this.left.setAttribute("aria-hidden", "true");
    this.body = document.createElement("div");
    this.body.className = "vg-body";
    this.body.setAttribute("role", "rowgroup");
    this.canvas.append(this.top, this.left, this.body);
    s.appendChild(this.canvas);
    host.appendChild(s);
    if (options.corner) options.corner(this.cornerEl);

    this.schedule = frameThrottle(() => this.draw(false));
    this.onScroll = () => this.schedule();
    s.addEventListener("scroll", this.onScroll, { passive: true });
    this.resize = new ResizeObserver(() => this.schedule());
    this.resize.observe(s);
    s.addEventListener("keydown", (e) => this.key(e));
    s.addEventListener("click", (e) => {
      const cell = e.target.closest(".vg-cell");
      if (!cell || !s.contains(cell)) return;
      const r = Number(cell.dataset.r), c = Number(cell.dataset.c);
      this.setActive(r, c, false);
      options.activate(r, c);
    });
    this.layout();
  }

  destroy() {
    this.scroller.removeEventListener("scroll", this.onScroll);
    this.resize.disconnect();
  }

  layout() {
    const o = this.o;
    this.canvas.style.width = o.rowHeaderWidth + this.cols * o.colWidth + "px";
    this.canvas.style.height = o.colHeaderHeight + this.rows * o.rowHeight + "px";
    this.top.style.height = o.colHeaderHeight + "px";
    this.cornerEl.style.width = o.rowHeaderWidth + "px";
    this.cornerEl.style.height = o.colHeaderHeight + "px";
    this.left.style.width = o.rowHeaderWidth + "px";
    this.left.style.height = this.rows * o.rowHeight + "px";
    this.scroller.setAttribute("aria-rowcount", String(this.rows + 1));
    this.scroller.setAttribute("aria-colcount", String(this.cols + 1));
  }

  setSize(rows, cols) {
    const changed = rows !== this.rows || cols !== this.cols;
    this.rows = rows;
    this.cols = cols;
    this.active.r = Math.max(0, Math.min(this.active.r, rows - 1));
    this.active.c = Math.max(0, Math.min(this.active.c, cols - 1));
    if (changed) {
      // Keys depend on the column count: start the cells afresh.
      for (const e of this.cells.values()) this.put("cell", e);
      this.cells.clear();
    }
    this.layout();
    this.draw(true);
  }

  refresh() {
    this.draw(true);
  }

  // Out of view: kept for reuse, out of the document (so nothing finds a stale one).
  put(kind, e) {
    e.remove();
    this.pools[kind].push(e);
  }

  take(kind, parent, cls, role) {
    let e = this.pools[kind].pop();
    if (!e) {
      e = document.createElement("div");
      e.className = cls;
      e.setAttribute("role", role);
    }
    parent.appendChild(e);
    return e;
  }

  range() {
    const o = this.o, s = this.scroller;
    const w = Math.max(0, s.clientWidth - o.rowHeaderWidth), h = Math.max(0, s.clientHeight - o.colHeaderHeight);
    return {
      r0: Math.max(0, Math.floor(s.scrollTop / o.rowHeight) - OVERSCAN),
      r1: Math.min(this.rows - 1, Math.floor((s.scrollTop + h) / o.rowHeight) + OVERSCAN),
      c0: Math.max(0, Math.floor(s.scrollLeft / o.colWidth) - 2),
      c1: Math.min(this.cols - 1, Math.floor((s.scrollLeft + w) / o.colWidth) + 2),
    };
  }

  draw(all) {
    const o = this.o;
    const { r0, r1, c0, c1 } = this.range();
    const C = this.cols;
    for (const [k, e] of this.cells) {
      const r = Math.floor(k / C), c = k % C;
      if (r < r0 || r > r1 || c < c0 || c > c1) {
        this.cells.delete(k);
        this.put("cell", e);
      }
    }
    for (const [r, e] of this.rowHeads) if (r < r0 || r > r1) { this.rowHeads.delete(r); this.put("row", e); }
    for (const [r, e] of this.bodyRows) if (r < r0 || r > r1) { this.bodyRows.delete(r); this.put("brow", e); }
    for (const [c, e] of this.colHeads) if (c < c0 || c > c1) { this.colHeads.delete(c); this.put("col", e); }
    for (let c = c0; c <= c1; c++) {
      let e = this.colHeads.get(c);
      if (e && !all) continue;
      if (!e) {
        e = this.take("col", this.top, "vg-colhead", "columnheader");
        this.colHeads.set(c, e);
      }
      e.style.transform = "translateX(" + (o.rowHeaderWidth + c * o.colWidth) + "px)";
      e.style.width = o.colWidth + "px";
      e.style.height = o.colHeaderHeight + "px";
      e.setAttribute("aria-colindex", String(c + 2));
      o.colHeader(c, e);
      e.classList.toggle("active", c === this.active.c);
    }
    for (let r = r0; r <= r1; r++) {
      let e = this.rowHeads.get(r);
      if (!(e && !all)) {
        if (!e) {
          e = this.take("row", this.left, "vg-rowhead", "presentation");
          this.rowHeads.set(r, e);
        }
        e.style.transform = "translateY(" + r * o.rowHeight + "px)";
        e.style.height = o.rowHeight + "px";
        e.style.width = o.rowHeaderWidth + "px";
        e.setAttribute("aria-rowindex", String(r + 2));
        o.rowHeader(r, e);
        e.classList.toggle("active", r === this.active.r);
      }
      let row = this.bodyRows.get(r);
      if (!row) {
        row = this.take("brow", this.body, "vg-brow", "row");
        this.bodyRows.set(r, row);
        row.style.transform = "translateY(" + (o.colHeaderHeight + r * o.rowHeight) + "px)";
        row.style.height = o.rowHeight + "px";
        row.setAttribute("aria-rowindex", String(r + 2));
      }
      for (let c = c0; c <= c1; c++) {
        const k = r * C + c;
        let cell = this.cells.get(k);
        if (cell && !all) continue;
        if (!cell) {
          cell = this.take("cell", row, "vg-cell", "gridcell");
          this.cells.set(k, cell);
          cell.style.transform = "translateX(" + (o.rowHeaderWidth + c * o.colWidth) + "px)";
          cell.style.width = o.colWidth + "px";
          cell.style.height = o.rowHeight + "px";
          cell.dataset.r = r;
          cell.dataset.c = c;
          cell.setAttribute("aria-colindex", String(c + 2));
        }
        const isActive = r === this.active.r && c === this.active.c;
        cell.classList.toggle("active", isActive);
        cell.id = isActive ? this.id + "-active" : "";
        o.cell(r, c, cell);
      }
    }
    if (this.cells.get(this.active.r * C + this.active.c)) {
      this.scroller.setAttribute("aria-activedescendant", this.id + "-active");
    } else {
      this.scroller.removeAttribute("aria-activedescendant");
    }
  }

  cellElement(r, c) {
    return this.cells.get(r * this.cols + c) || null;
  }

  setActive(r, c, scroll) {
    if (!this.rows || !this.cols) return;
    r = Math.max(0, Math.min(this.rows - 1, r));
    c = Math.max(0, Math.min(this.cols - 1, c));
    const old = this.cellElement(this.active.r, this.active.c);
    if (old) {
      old.classList.remove("active");
      old.id = "";
    }
    this.rowHeads.get(this.active.r)?.classList.remove("active");
    this.colHeads.get(this.active.c)?.classList.remove("active");
    this.active = { r, c };
    this.rowHeads.get(r)?.classList.add("active");
    this.colHeads.get(c)?.classList.add("active");
    if (scroll) this.ensureVisible(r, c);
    const now = this.cellElement(r, c);
    if (now) {
      now.classList.add("active");
      now.id = this.id + "-active";
      this.scroller.setAttribute("aria-activedescendant", now.id);
    }
  }

  ensureVisible(r, c) {
    const o = this.o, s = this.scroller;
    const top = r * o.rowHeight, left = c * o.colWidth;
    const h = s.clientHeight - o.colHeaderHeight, w = s.clientWidth - o.rowHeaderWidth;
    if (top < s.scrollTop) s.scrollTop = top;
    else if (top + o.rowHeight > s.scrollTop + h) s.scrollTop = top + o.rowHeight - h;
    if (left < s.scrollLeft) s.scrollLeft = left;
    else if (left + o.colWidth > s.scrollLeft + w) s.scrollLeft = left + o.colWidth - w;
    this.draw(false);
  }

  key(e) {
    const { r, c } = this.active;
    const page = Math.max(1, Math.floor((this.scroller.clientHeight - this.o.colHeaderHeight) / this.o.rowHeight) - 1);
    const moves = {
      ArrowUp: [r - 1, c], ArrowDown: [r + 1, c], ArrowLeft: [r, c - 1], ArrowRight: [r, c + 1],
      PageUp: [r - page, c], PageDown: [r + page, c],
      Home: e.ctrlKey ? [0, 0] : [r, 0], End: e.ctrlKey ? [this.rows - 1, this.cols - 1] : [r, this.cols - 1],
    };
    if (moves[e.key]) {
      e.preventDefault();
      this.setActive(moves[e.key][0], moves[e.key][1], true);
    } else if ((e.key === "Enter" || e.key === " ") && this.rows && this.cols) {
      e.preventDefault();
      this.o.activate(r, c);
    }
  }
}
