// Debian's browsers, started for a test and always closed: Chromium over
// the DevTools protocol and Firefox over WebDriver BiDi, both through
// puppeteer-core, which downloads no browser of its own. The machine's
// network is closed, so every background service that would reach out is
// off, and each run gets a fresh profile.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import puppeteer from "puppeteer-core";

export const CHROMIUM = process.env.KESTRUNE_CHROMIUM ?? "/usr/bin/chromium";
export const FIREFOX = process.env.KESTRUNE_FIREFOX ?? "/usr/bin/firefox-esr";

/** How long a browser may take to start, and any one command to it. */
export const BROWSER_TIMEOUT_MS = 60_000;

/**
 * Starts a headless browser at a device scale factor, runs `use(browser,
 * page)`, and closes the browser whatever happens.
 *
 * @param {"chromium" | "firefox"} name
 * @param {{ dpr: number, width?: number, height?: number }} options The
 *   window's size in CSS px.
 */
export async function withBrowser(name, { dpr, width = 800, height = 600, extraArgs = [] }, use) {
  const profile = mkdtempSync(join(tmpdir(), `kestrune-${name}-`));
  const browser = await (name === "chromium" ? launchChromium : launchFirefox)(profile, dpr, width, height, extraArgs);
  try {
    const [page] = await browser.pages();
    page.setDefaultTimeout(BROWSER_TIMEOUT_MS);
    page.on("pageerror", (error) => console.error(`${name} page error: ${error.message}`));
    return await use(browser, page);
  } finally {
    await browser.close().catch(() => browser.process()?.kill("SIGKILL"));
    rmSync(profile, { recursive: true, force: true });
  }
}

function launchChromium(profile, dpr, width, height, extraArgs) {
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    ...(dpr ? [`--force-device-scale-factor=${dpr}`] : []),
    `--window-size=${width},${height}`,
    ...extraArgs,
  ];
  // Chromium's sandbox refuses to run as root; elsewhere it stays on.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    args,
    defaultViewport: null,
    timeout: BROWSER_TIMEOUT_MS,
    protocolTimeout: BROWSER_TIMEOUT_MS,
  });
}

function launchFirefox(profile, dpr, width, height) {
  return puppeteer.launch({
    browser: "firefox",
    executablePath: FIREFOX,
    headless: true,
    userDataDir: profile,
    args: [`--width=${width}`, `--height=${height}`],
    defaultViewport: null,
    extraPrefsFirefox: {
      // Firefox's ratio is 60 app units per CSS px over a whole number per
      // device px: 1, 1.25, 1.5, 2 and 3 are all exact.
      "layout.css.devPixelsPerPx": String(dpr),
    },
    timeout: BROWSER_TIMEOUT_MS,
    protocolTimeout: BROWSER_TIMEOUT_MS,
  });
}
