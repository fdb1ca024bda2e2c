// Placeholder page: filled in next.
import { el } from "../dom.js";

export function mount(root) {
  root.appendChild(el("h1", { text: "devices" }));
  return { unmount() {} };
}
