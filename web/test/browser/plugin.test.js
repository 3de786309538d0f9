// The plugin's trials in Chromium with the real jsPsych: a timed trial
// without a response, a figure outside its ladder, and the trials that
// cannot start.

import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { pickRung } from "../../src/kit.js";
import { withBrowser } from "../support/browsers.js";
import { makeKit } from "../support/kit.js";
import { serve } from "../support/server.js";

const WEB = fileURLToPath(new URL("../..", import.meta.url));

let kit;
let dir;
let server;
before(async () => {
  ({ dir, kit } = makeKit(["--deg", "4"]));
  server = await serve([["/kit/", dir], ["/", WEB]]);
});
after(async () => {
  await server?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test("kestrune-figure trials: their data, and the errors that stop them", { timeout: 180_000 }, async () => {
  await withBrowser("chromium", { dpr: 1.5 }, async (browser, page) => {
    await page.goto(`${server.url}/test/browser/plugin.html`);
    await page.waitForSelector("body[data-ready]");
    await page.evaluate(() => window.preload(30));

    const timed = await page.evaluate(() => window.runTrial({ css_px_per_deg: 30, choices: "NO_KEYS", trial_duration: 300 }));
    const rung = pickRung(kit.figures[0], 45).rung;
    assert.deepEqual(
      [timed.trial_type, timed.response, timed.rt, timed.figure, timed.size, timed.sha256, timed.record],
      ["kestrune-figure", null, null, "0", rung.size, rung.sha256, kit.figures[0].record],
    );
    assert.deepEqual([timed.dpr, timed.device_px_per_deg, timed.shown_deg, timed.exact, timed.reason, timed.refits], [1.5, 45, rung.size / 45, true, null, 0]);
    assert.equal(timed.deg_error, rung.size / 45 - 4);

    const outside = await page.evaluate(() => window.runTrial({ css_px_per_deg: 2, trial_duration: 100 }));
    assert.deepEqual([outside.size, outside.sha256, outside.shown_deg, outside.exact], [null, null, null, false]);
    assert.match(outside.reason, /^figure "0": 3 device px\/deg is outside its ladder/);

    const unmeasured = await page.evaluate(() => window.runTrial({ trial_duration: 100 }));
    assert.match(unmeasured.error, /^kestrune-figure: css_px_per_deg is not given and no virtual-chinrest trial has measured px2deg/);
    const unknown = await page.evaluate(() => window.runTrial({ figure: "9", css_px_per_deg: 30 }));
    assert.equal(unknown.error, 'kestrune-kit: the kit has no figure "9" (its figures: "0")');
  });
});
