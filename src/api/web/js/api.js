// The API under /api/v1: JSON in and out; the token, when one is set, as Authorization:
// Bearer (the server takes it from nowhere else). A 401 asks the operator for the token (the
// shell's prompt) and repeats the request once with it.

const BASE = "/api/v1";
const TOKEN_KEY = "lumetraToken";

class ApiError extends Error {
  constructor(status, code, message, body) {
    super(message);
    this.name = "ApiError";
    this.status = status;
    this.code = code;
    this.body = body;
  }
}

let askToken = null;  // () => Promise<boolean>: set by the shell

export function onUnauthorized(fn) {
  askToken = fn;
}

export function token() {
  return sessionStorage.getItem(TOKEN_KEY) || "";
}

export function setToken(value) {
  if (value) sessionStorage.setItem(TOKEN_KEY, value);
  else sessionStorage.removeItem(TOKEN_KEY);
}

export function authHeaders(extra) {
  const h = Object.assign({}, extra);
  const t = token();
  if (t) h["Authorization"] = "Bearer " + t;
  return h;
}

// An answer's body: its JSON, {} when empty, or an error when it is not JSON.
function parse(text, status) {
  if (!text) return {};
  try {
    return JSON.parse(text);
  } catch (e) {
    return { error: "the server's answer is not JSON (HTTP " + status + ")" };
  }
}

function failure(status, body) {
  const message = (body && body.error) || (status ? "HTTP " + status : "no answer from the server");
  return new ApiError(status, (body && body.code) || "", message, body);
}

// One request; a 401 asks for the token and repeats it once.
async function request(method, path, body, retried) {
  const init = { method, headers: authHeaders({ Accept: "application/json" }), cache: "no-store" };
  if (method !== "GET" && method !== "HEAD") {
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body === undefined ? {} : body);
  }
  let res;
  try {
    res = await fetch(BASE + path, init);
  } catch (e) {
    throw new ApiError(0, "network", "the server cannot be reached", null);
  }
  const data = parse(await res.text(), res.status);
  if (res.status === 401 && !retried && askToken && (await askToken())) {
    return request(method, path, body, true);
  }
  if (!res.ok) throw failure(res.status, data);
  return data;
}

export function get(path) {
  return request("GET", path);
}

export function send(method, path, body) {
  return request(method, path, body);
}

// An octet-stream upload with progress (fetch() reports none): onProgress(sent, total).
// options.signal (an AbortSignal) stops it: the connection is dropped and the promise rejects
// with an ApiError of code "aborted" (lumetrad takes nothing of a body cut short).
export function upload(path, blob, onProgress, options = {}) {
  const { signal, retried } = options;
  const aborted = () => new ApiError(0, "aborted", "the upload was stopped", null);
  return new Promise((resolve, reject) => {
    if (signal && signal.aborted) {
      reject(aborted());
      return;
    }
    const xhr = new XMLHttpRequest();
    const onAbort = () => xhr.abort();
    const settle = (fn, value) => {
      if (signal) signal.removeEventListener("abort", onAbort);
      fn(value);
    };
    xhr.open("POST", BASE + path);
    const headers = authHeaders({ "Content-Type": "application/octet-stream", Accept: "application/json" });
    for (const [key, value] of Object.entries(headers)) xhr.setRequestHeader(key, value);
    if (onProgress) xhr.upload.onprogress = (e) => onProgress(e.loaded, e.lengthComputable ? e.total : blob.size);
    xhr.onerror = () => settle(reject, new ApiError(0, "network", "the server cannot be reached", null));
    xhr.onabort = () => settle(reject, aborted());
    xhr.onload = async () => {
      if (signal) signal.removeEventListener("abort", onAbort);
      const data = parse(xhr.responseText, xhr.status);
      if (xhr.status === 401 && !retried && askToken && (await askToken())) {
        upload(path, blob, onProgress, { signal, retried: true }).then(resolve, reject);
      } else if (xhr.status >= 200 && xhr.status < 300) resolve(data);
      else reject(failure(xhr.status, data));
    };
    if (signal) signal.addEventListener("abort", onAbort);
    xhr.send(blob);
  });
}

// A path segment (a MAC, a mode name) percent-encoded.
export function seg(value) {
  return encodeURIComponent(String(value));
}
