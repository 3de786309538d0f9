// The example experiment end to end in headless Chromium, with the real
// jsPsych, virtual chinrest and preload plugins: a participant's clicks and
// keys, each figure on screen within two animation frames of its trial's
// start and 1:1 in device pixels, and the CSV the experiment saves, whose
// rows say which exact pixels were shown at which visual angle.

import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { parse } from "csv-parse/sync";

import { withBrowser } from "../support/browsers.js";
import { compareWithRung } from "../support/compare.js";
import { makeKit } from "../support/kit.js";
import { serve } from "../support/server.js";

const WEB = fileURLToPath(new URL("../..", import.meta.url));
const STEP_MS = 30_000;

// The participant: a card 320 CSS px wide, sitting 500 mm away.
const CARD_PX = 320;
const VIEW_MM = 500;

let kit;
let dir;
let server;
let downloads;
before(async () => {
  ({ dir, kit } = makeKit(["--deg", "4", "--set", "Edit13=255", "--set", "Edit16=0", "--sweep", "Edit14=85,170", "--sweep", "Edit15=85,170"]));
  server = await serve([["/example/kit/", dir], ["/", WEB]]);
  downloads = mkdtempSync(join(tmpdir(), "kestrune-example-downloads-"));
});
after(async () => {
  await server?.close();
  for (const folder of [dir, downloads]) if (folder) rmSync(folder, { recursive: true, force: true });
});

test("the example: chinrest, preload, a block over the two gray levels, and a CSV row per figure with every field", { timeout: 300_000 }, async () => {
  await withBrowser("chromium", { dpr: 1, width: 1280, height: 900 }, async (browser, page) => {
    page.setDefaultTimeout(STEP_MS);
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    await page.goto(`${server.url}/example/index.html`);

    await page.waitForSelector("#jspsych-html-keyboard-response-stimulus");
    await page.keyboard.press("Space");

    await resizeCard(page, CARD_PX);
    for (let rep = 0; rep < 3; rep++) await blindSpot(page);
    await page.click("#distance-report #proceed");

    await page.waitForFunction(() => document.body.textContent.includes("Press the space bar to start"));
    const figuresSeen = [];
    for (let trial = 0; trial < kit.figures.length; trial++) {
      const frames = await countFramesToFigure(page, trial === 0 ? "Space" : "f");
      assert.ok(frames <= 2, `trial ${trial + 1}: the figure came ${frames} animation frames after the trial's start`);
      const shown = await page.evaluate(() => {
        const canvas = document.querySelector("canvas.kestrune-figure");
        const rect = canvas.getBoundingClientRect();
        return { sha256: canvas.dataset.sha256, left: rect.left, top: rect.top };
      });
      figuresSeen.push(shown.sha256);
      if (trial === 0) {
        const file = join(dir, "rungs", `${shown.sha256}.png`);
        const compared = compareWithRung(await page.screenshot(), file, Math.round(shown.left), Math.round(shown.top));
        assert.equal(compared.differing, 0, JSON.stringify(compared));
      }
    }
    await page.keyboard.press("f");

    const rows = parse(await waitForDownload(join(downloads, "kestrune-data.csv")), { columns: true });
    const chinrest = rows.find((row) => row.trial_type === "virtual-chinrest");
    const px2deg = Number(chinrest.px2deg);
    assert.ok(Math.abs(px2deg - CARD_PX / (2 * Math.atan(85.6 / 2 / VIEW_MM) * (180 / Math.PI))) < 1, `px2deg ${px2deg}`);

    const figureRows = rows.filter((row) => row.trial_type === "kestrune-figure");
    assert.equal(figureRows.length, kit.figures.length);
    assert.deepEqual(new Set(figureRows.map((row) => row.figure)), new Set(kit.figures.map((f) => f.id)));
    for (const row of figureRows) {
      const figure = kit.figures.find((f) => f.id === row.figure);
      const rung = figure.rungs.find((r) => r.sha256 === row.sha256);
      assert.ok(rung, `row of figure ${row.figure}: ${row.sha256} is none of its rungs`);
      assert.ok(figuresSeen.includes(row.sha256), "the rung the row names is the one shown");
      assert.equal(row.response, "f");
      assert.match(row.rt, /^\d+$/);
      assert.equal(Number(row.size), rung.size);
      assert.equal(row.record, figure.record);
      assert.equal(Number(row.dpr), 1);
      assert.equal(Number(row.device_px_per_deg), px2deg);
      assert.ok(Math.abs(Number(row.shown_deg) - rung.size / px2deg) < 1e-9);
      assert.ok(Math.abs(Number(row.deg_error) - (rung.size / px2deg - 4)) < 1e-9);
      assert.ok(Math.abs(Number(row.shown_deg) - 4) <= 4 * 0.015, "within half a step of the kit's 4°");
      assert.equal(row.exact, "true");
      assert.equal(row.reason, "null", "jsPsych writes a null as null");
      assert.deepEqual([row.Edit14, row.Edit15], [figure.values.Edit14, figure.values.Edit15]);
    }
  });
});

// Drags the card's corner until the card is `width` CSS px wide, then
// confirms it.
async function resizeCard(page, width) {
  const handle = await page.waitForSelector("#jspsych-resize-handle");
  const now = await page.$eval("#item", (item) => item.getBoundingClientRect().width);
  const box = await handle.boundingBox();
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  await page.mouse.move(x, y);
  await page.mouse.down();
  // The card grows by twice the drag, centred.
  await page.mouse.move(x + (width - now) / 2, y, { steps: 5 });
  await page.mouse.up();
  assert.equal(await page.$eval("#item", (item) => item.getBoundingClientRect().width), width);
  await page.click("#end_resize_phase");
}

// One blind-spot measure: the ball started, and reported gone where it
// would vanish for an eye VIEW_MM from the screen.
async function blindSpot(page) {
  await page.waitForSelector("#virtual-chinrest-circle");
  await page.keyboard.press("Space");
  await page.evaluate(
    (card, view) => {
      const pxPerMm = card / 85.6;
      const square = document.querySelector("#virtual-chinrest-square");
      const ball = document.querySelector("#virtual-chinrest-circle");
      ball.style.left = `${parseFloat(square.style.left) - view * Math.tan((13.5 * Math.PI) / 180) * pxPerMm}px`;
    },
    CARD_PX,
    VIEW_MM,
  );
  await page.keyboard.press("Space");
}

// Presses the key that ends the screen before a figure trial and counts the
// animation frames from then until the figure's canvas is drawn in the
// page: 1 means it is painted in the first frame after the trial's start.
async function countFramesToFigure(page, key) {
  await page.evaluate(() => {
    const previous = document.querySelector("canvas.kestrune-figure");
    window.figureFrames = new Promise((resolve) => {
      window.addEventListener(
        "keydown",
        () => {
          let frames = 0;
          const tick = () => {
            frames++;
            const canvas = document.querySelector("canvas.kestrune-figure");
            if (canvas && canvas !== previous && canvas.dataset.sha256 && canvas.style.visibility === "visible") resolve(frames);
            else if (frames < 120) requestAnimationFrame(tick);
            else resolve(Infinity);
          };
          requestAnimationFrame(tick);
        },
        { once: true, capture: true },
      );
    });
  });
  await page.keyboard.press(key);
  return page.evaluate(() => window.figureFrames);
}

async function waitForDownload(file) {
  const deadline = Date.now() + STEP_MS;
  while (Date.now() < deadline) {
    const pending = readdirSync(join(file, "..")).some((name) => name.endsWith(".crdownload"));
    if (existsSync(file) && !pending) return readFileSync(file, "utf8");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`the experiment saved no ${file} within ${STEP_MS / 1000} s`);
}
