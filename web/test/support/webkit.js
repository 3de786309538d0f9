// WebKit (Safari's engine) as Debian ships it: WebKitGTK's MiniBrowser,
// driven by WebKitWebDriver over plain W3C WebDriver on a virtual display
// of its own. WebKitGTK has no headless mode, and GTK scales windows by
// whole numbers only (GDK_SCALE), so WebKit runs at ratios 1 and 2.
//
// The client is the few W3C commands the tests use, over fetch:
// selenium-webdriver wants a newer Node than Debian 12's.

import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { createServer } from "node:net";

import { BROWSER_TIMEOUT_MS } from "./browsers.js";

export const WEBKIT_DRIVER = process.env.KESTRUNE_WEBKIT_DRIVER ?? "/usr/bin/WebKitWebDriver";
export const MINIBROWSER = process.env.KESTRUNE_MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

/** Why WebKit cannot be driven here, or null. */
export function webkitMissing() {
  for (const [what, path] of [["WebKitWebDriver", WEBKIT_DRIVER], ["MiniBrowser", MINIBROWSER]]) {
    if (!existsSync(path)) return `${what} is not at ${path} (Debian's webkit2gtk-driver installs it)`;
  }
  return null;
}

/**
 * Starts Xvfb, WebKitWebDriver and a MiniBrowser session at a whole
 * device scale factor, runs `use(page)`, and ends all three whatever
 * happens.
 */
export async function withWebKit({ dpr, width = 800, height = 600 }, use) {
  const children = [];
  const killAll = () => children.forEach((child) => child.exitCode === null && child.kill("SIGKILL"));
  process.once("exit", killAll);
  try {
    const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    children.push(xvfb);
    const display = await within(
      new Promise((resolve, reject) => {
        xvfb.stdio[3].once("data", (data) => resolve(`:${String(data).trim()}`));
        xvfb.once("exit", (code) => reject(new Error(`Xvfb ended with status ${code}`)));
      }),
      "Xvfb to start",
    );
    const port = await freePort();
    const driver = spawn(WEBKIT_DRIVER, [`--port=${port}`], {
      env: { ...process.env, DISPLAY: display, GDK_SCALE: String(dpr), GDK_BACKEND: "x11" },
      stdio: "ignore",
    });
    children.push(driver);
    const client = new WebDriver(`http://127.0.0.1:${port}`);
    await client.waitReady();
    await client.start(MINIBROWSER);
    try {
      await client.command("POST", "window/rect", { width, height });
      return await use(client);
    } finally {
      await client.end().catch(() => {});
    }
  } finally {
    killAll();
    process.removeListener("exit", killAll);
  }
}

class WebDriver {
  constructor(base) {
    this.base = base;
  }

  async request(method, path, body) {
    const response = await fetch(`${this.base}${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(BROWSER_TIMEOUT_MS),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  command(method, path, body) {
    return this.request(method, `/session/${this.session}/${path}`, body);
  }

  async waitReady() {
    const deadline = Date.now() + BROWSER_TIMEOUT_MS;
    for (;;) {
      try {
        if ((await this.request("GET", "/status")).ready) return;
      } catch (error) {
        if (Date.now() > deadline) throw new Error(`WebKitWebDriver did not start: ${error.message}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  async start(binary) {
    const { sessionId } = await this.request("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
    });
    this.session = sessionId;
  }

  async end() {
    if (this.session) await this.request("DELETE", `/session/${this.session}`);
  }

  goto(url) {
    return this.command("POST", "url", { url });
  }

  // As puppeteer's page.evaluate: the function runs in the page, awaited,
  // with JSON arguments, and gives back its JSON result.
  async evaluate(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn})(...arguments[0]))
        .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`;
    const result = await this.command("POST", "execute/async", { script, args: [args] });
    if (result.error) throw new Error(`in WebKit's page: ${result.error}`);
    return result.value;
  }

  async screenshot() {
    return Buffer.from(await this.command("GET", "screenshot"), "base64");
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

function within(promise, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), BROWSER_TIMEOUT_MS);
    }),
  ]).finally(() => clearTimeout(timer));
}
