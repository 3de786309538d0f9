// The library in a real browser: a screenshot's pixels over the shown
// canvas are the rung PNG's, 0 differing, at each device scale factor;
// a change of the ratio while a figure is shown re-fits it; outside the
// ladder and too large for the container each say so and are not exact.

import assert from "node:assert/strict";
import { mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, test } from "node:test";

import { pickRung } from "../../src/kit.js";
import { compareWithRung } from "../support/compare.js";
import { makeKit, rungFile } from "../support/kit.js";
import { serve } from "../support/server.js";

const WEB = fileURLToPath(new URL("../..", import.meta.url));

// CSS px per degree for the figure: 25 to 75 device px/deg over the ratios.
const CSS_PX_PER_DEG = 25;
const TEST_TIMEOUT_MS = 180_000;
const NO_DEVICE_PIXELS = "the browser does not report device-pixel sizes (devicePixelContentBoxSize), so 1:1 is unconfirmed";

/**
 * @param {{ engine: string, dprs: number[], open: (dpr, use) => Promise,
 *   confirms: boolean, refit?: { what: string, from: number, to: number,
 *   open: (use) => Promise, change: (page) => Promise,
 *   unconfirmed?: (size) => string } }} browser
 *   `open` starts the browser at a ratio and gives `use` a page with
 *   goto, evaluate and screenshot; `confirms` says whether the browser
 *   reports device-pixel sizes (so that `exact` can be true); `refit`
 *   starts it at ratio `from` and changes a shown figure's to `to`, where
 *   the browser confirms the re-fit or says `unconfirmed(size)`.
 */
export function exactnessTests({ engine, dprs, open, confirms, refit }) {
  describe(`${engine}: the figure 1:1 in device pixels`, () => {
    let kit;
    let dir;
    let mislabelled;
    let server;
    before(async () => {
      ({ dir, kit } = makeKit(["--deg", "4", "--set", "Edit13=255", "--set", "Edit16=0", "--set", "Edit14=85", "--set", "Edit15=170"]));
      // The same files under a kit.json that names each rung by the next one's pixels.
      mislabelled = join(dir, "mislabelled");
      mkdirSync(mislabelled);
      symlinkSync(join(dir, "rungs"), join(mislabelled, "rungs"));
      const json = JSON.parse(readFileSync(join(dir, "kit.json"), "utf8"));
      const { rungs } = json.figures[0];
      rungs.forEach((rung, i) => (rung.sha256 = rungs[(i + 1) % rungs.length].file.slice(6, 70)));
      writeFileSync(join(mislabelled, "kit.json"), JSON.stringify(json));
      server = await serve([["/mislabelled/", mislabelled], ["/kit/", dir], ["/", WEB]]);
    });
    after(async () => {
      await server?.close();
      if (dir) rmSync(dir, { recursive: true, force: true });
    });

    const load = async (page) => {
      await page.goto(`${server.url}/test/browser/page.html`);
      await page.evaluate(() => new Promise((resolve) => {
        const poll = () => (document.body?.dataset.ready ? resolve() : setTimeout(poll, 10));
        poll();
      }));
    };

    const expectOneToOne = async (page, shown, dpr, unconfirmed = confirms ? null : () => NO_DEVICE_PIXELS) => {
      // Emulated ratios are single floats: 2 is 2.0000000596046448 to the page.
      assert.ok(Math.abs(shown.dpr - dpr) < 1e-6, `devicePixelRatio ${shown.dpr}`);
      assert.equal(shown.devicePxPerDeg, CSS_PX_PER_DEG * shown.dpr);
      const rung = pickRung(kit.figures[0], shown.devicePxPerDeg).rung;
      assert.equal(shown.size, rung.size);
      assert.equal(shown.sha256, rung.sha256);
      assert.equal(shown.shownDeg, rung.size / shown.devicePxPerDeg);
      assert.equal(shown.degError, shown.shownDeg - 4);
      if (unconfirmed) assert.deepEqual([shown.exact, shown.reason], [false, unconfirmed(rung.size)]);
      else assert.deepEqual([shown.exact, shown.reason], [true, null]);
      const x0 = Math.round(shown.rect.left * shown.dpr);
      const y0 = Math.round(shown.rect.top * shown.dpr);
      const compared = compareWithRung(await page.screenshot(), rungFile(dir, rung), x0, y0);
      assert.equal(compared.differing, 0, `${engine} at ${dpr}: ${JSON.stringify(compared)}`);
    };

    for (const dpr of dprs) {
      test(`at device scale factor ${dpr}: the rung's pixels exactly; outside the ladder and too large say so`, { timeout: TEST_TIMEOUT_MS }, async () => {
        await open(dpr, async (page) => {
          await load(page);
          await expectOneToOne(page, await page.evaluate((css) => window.show("0", { cssPxPerDeg: css }), CSS_PX_PER_DEG), dpr);

          const outside = await page.evaluate(() => window.show("0", { cssPxPerDeg: 2 }));
          assert.equal(outside.exact, false);
          assert.match(outside.reason, /^figure "0": [\d.]+ device px\/deg is outside its ladder \(20 to 130 px\/deg, /);
          assert.deepEqual([outside.size, outside.element, outside.canvases], [null, null, 0]);

          const large = await page.evaluate((css) => window.show("0", { cssPxPerDeg: css }, "width: 40px; height: 40px; margin: 10px"), CSS_PX_PER_DEG);
          assert.equal(large.exact, false);
          assert.match(large.reason, /^figure "0" is \d+ × \d+ device px and its container \d+ × \d+: shown unscaled, not whole$/);
          assert.ok(Math.abs(large.rect.width * dpr - large.size) < 0.01, `not scaled down: ${large.rect.width} CSS px`);

          if (dpr === dprs[0]) {
            const wrong = await page.evaluate((css) => window.show("0", { cssPxPerDeg: css }, "", "/mislabelled/kit.json"), CSS_PX_PER_DEG);
            assert.equal(wrong.exact, false);
            assert.match(wrong.reason, /^the pixels decoded from rungs\/[0-9a-f]{64}\.png are not the kit's \(SHA-256 [0-9a-f]{12}…, not [0-9a-f]{12}…\): /);
          }
        });
      });
    }

    if (refit) {
      test(`a change of the ratio while shown re-fits the figure (${refit.what})`, { timeout: TEST_TIMEOUT_MS }, async () => {
        await refit.open(async (page) => {
          await load(page);
          await expectOneToOne(page, await page.evaluate((css) => window.show("0", { cssPxPerDeg: css }), CSS_PX_PER_DEG), refit.from);
          await refit.change(page);
          const again = await page.evaluate((dpr) => window.waitForRefit(dpr), refit.to);
          await expectOneToOne(page, again, refit.to, refit.unconfirmed);
          assert.equal(again.canvases, 1);
        });
      });
    }
  });
}
