import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";

import { loadKit, pickRung, preloadList, validateKit } from "../../src/index.js";
import { version } from "../../src/version.js";
import { serve } from "../support/server.js";

const ADDRESS = "https://example.org/study/kit/kit.json";
const SHA = (n) => n.toString(16).padStart(64, "0");

// A ladder as the renderer makes one: 10° wide, 200 to 1300 px (20 to 130
// px/deg) in steps of at most 3 %, in whole numbers.
function ladder() {
  const sizes = [200];
  while (sizes.at(-1) < 1300) sizes.push(Math.min(Math.floor((sizes.at(-1) * 103) / 100), 1300));
  return sizes.map((size, i) => ({ size, ppd: size / 10, file: `rungs/${SHA(i + 1)}.png`, sha256: SHA(i + 1), bytes: 1000 + i }));
}

function kitJson(change = (kit) => kit) {
  return change({
    version: 1,
    generator: "kestrune-render 0.1.0",
    figures: [{ id: "0", values: { k1: "400" }, deg: 10, record: "Edit1=10000\ndraws=k\n", rungs: ladder() }],
  });
}

const clone = (x) => structuredClone(x);

describe("validateKit", () => {
  test("a kit as the renderer writes it: rungs resolved against the kit's address", () => {
    const kit = validateKit(kitJson(), ADDRESS);
    assert.equal(kit.url, ADDRESS);
    assert.equal(kit.figures[0].rungs.length, 67);
    assert.equal(kit.figures[0].rungs[0].url, `https://example.org/study/kit/rungs/${SHA(1)}.png`);
    assert.deepEqual(kit.figures[0].values, { k1: "400" });
  });

  const broken = [
    ["another version", (k) => ({ ...k, version: 2 }), "kit is of version 2; this library reads version 1"],
    ["no version", ({ version: _, ...k }) => k, 'kit has no "version"'],
    ["no figures", (k) => ({ ...k, figures: [] }), "figures is not a list of at least one figure"],
    ["a figure without record", (k) => (delete k.figures[0].record, k), 'figures[0] has no "record"'],
    ["a figure without deg", (k) => (delete k.figures[0].deg, k), 'figures[0] has no "deg"'],
    ["a negative deg", (k) => ((k.figures[0].deg = -1), k), "figures[0].deg is not a positive number"],
    ["a rung without a file", (k) => (delete k.figures[0].rungs[3].file, k), 'figures[0].rungs[3] has no "file"'],
    ["a file outside the kit", (k) => ((k.figures[0].rungs[0].file = "../x.png"), k), `figures[0].rungs[0].file ("../x.png") is not a path inside the kit's folder`],
    ["a file elsewhere", (k) => ((k.figures[0].rungs[0].file = "https://cdn.example/x.png"), k), "is not a path inside the kit's folder"],
    ["a rung without sha256", (k) => (delete k.figures[0].rungs[5].sha256, k), 'figures[0].rungs[5] has no "sha256"'],
    ["a short sha256", (k) => ((k.figures[0].rungs[0].sha256 = "abc"), k), "figures[0].rungs[0].sha256 is not 64 lower-case hex digits"],
    ["a fractional size", (k) => ((k.figures[0].rungs[0].size = 200.5), k), "figures[0].rungs[0].size is not a positive whole number"],
    ["rungs out of order", (k) => (k.figures[0].rungs.reverse(), k), "is not above the rung before it: rungs are sorted by size"],
    ["two figures one id", (k) => (k.figures.push(clone(k.figures[0])), k), 'figures[1].id repeats the id "0"'],
  ];
  for (const [what, change, message] of broken) {
    test(`refuses ${what}, naming it`, () => {
      assert.throws(
        () => validateKit(kitJson((k) => change(clone(k))), ADDRESS),
        (error) => error instanceof Error && error.message.startsWith(`kestrune-kit: ${ADDRESS}: `) && error.message.includes(message),
      );
    });
  }
});

describe("pickRung", () => {
  const figure = validateKit(kitJson(), ADDRESS).figures[0];
  const rungs = figure.rungs;
  // Half of the largest step, which is the first: 206 / 200.
  const halfStep = Math.sqrt(rungs[1].ppd / rungs[0].ppd);
  const [low, high] = [20 / halfStep, 130 * halfStep];
  const between = Math.sqrt(rungs[20].ppd * rungs[21].ppd);

  const cases = [
    ["the foot exactly", 20, 200],
    ["the top exactly", 130, 1300],
    ["a rung's own ratio", rungs[20].ppd, rungs[20].size],
    ["just below the geometric mean of two rungs", between * (1 - 1e-9), rungs[20].size],
    ["just above it", between * (1 + 1e-9), rungs[21].size],
    ["below the foot within half a step", low * (1 + 1e-12), 200],
    ["above the top within half a step", high * (1 - 1e-12), 1300],
  ];
  for (const [what, ppd, size] of cases) {
    test(`${what}: ${ppd.toFixed(4)} px/deg gives the rung of ${size}`, () => {
      const { rung, reason } = pickRung(figure, ppd);
      assert.equal(reason, null);
      assert.equal(rung.size, size);
    });
  }

  for (const ppd of [low * (1 - 1e-9), high * (1 + 1e-9), 5, 500]) {
    test(`outside the ladder by more than half a step (${ppd.toFixed(4)} px/deg): no rung, and why`, () => {
      const { rung, reason } = pickRung(figure, ppd);
      assert.equal(rung, null);
      const within = `${Math.round(low * 100) / 100} to ${Math.round(high * 100) / 100}`;
      assert.match(reason, /^figure "0": [\d.]+ device px\/deg is outside its ladder \(20 to 130 px\/deg, /);
      assert.ok(reason.endsWith(`, ${within} within half its largest step), so no rung shows it at 10° unscaled`), reason);
    });
  }

  test("every px/deg of the range gets a rung within half a step", () => {
    for (let ppd = 20; ppd <= 130; ppd *= 1.001) {
      const { rung } = pickRung(figure, ppd);
      assert.ok(Math.abs(Math.log(rung.ppd / ppd)) <= Math.log(1.03) / 2 + 1e-12, `${ppd}`);
    }
  });

  test("a ladder of one rung takes half the default step either side", () => {
    const lone = { ...figure, rungs: [figure.rungs[10]] };
    assert.equal(pickRung(lone, figure.rungs[10].ppd * 1.014).rung, figure.rungs[10]);
    assert.equal(pickRung(lone, figure.rungs[10].ppd * 1.016).rung, null);
  });

  test("a px/deg that is no number gives no rung", () => {
    assert.equal(pickRung(figure, Number.NaN).rung, null);
    assert.equal(pickRung(figure, 0).rung, null);
  });
});

describe("preloadList", () => {
  const kit = validateKit(
    kitJson((k) => ({ ...k, figures: [k.figures[0], { ...clone(k.figures[0]), id: "1" }, { ...clone(k.figures[0]), id: "2", deg: 1 }] })),
    ADDRESS,
  );

  test("one rung per figure, each file once, from CSS px/deg times the ratio", () => {
    const expected = pickRung(kit.figures[0], 40).rung.url;
    assert.deepEqual(preloadList(kit, { cssPxPerDeg: 20, dpr: 2, figures: ["0", "1"] }), [expected]);
  });

  test("device px/deg as given; a figure outside its ladder needs none", () => {
    // Figure 2 is 1° wide: its rungs' ratios are ten times too high for 40 px/deg.
    assert.equal(preloadList(kit, { devicePxPerDeg: 40 }).length, 1);
  });

  test("an unknown figure or a missing px/deg is an error", () => {
    assert.throws(() => preloadList(kit, { cssPxPerDeg: 20, figures: ["7"] }), /the kit has no figure "7" \(its figures: "0", "1", "2"\)/);
    assert.throws(() => preloadList(kit, {}), /give either cssPxPerDeg or devicePxPerDeg/);
    assert.throws(() => preloadList(kit, { cssPxPerDeg: -3 }), /cssPxPerDeg -3 is not a positive number/);
  });
});

describe("loadKit", () => {
  let server;
  let files;
  before(async () => {
    files = (await import("node:fs")).mkdtempSync(`${(await import("node:os")).tmpdir()}/kestrune-kit-unit-`);
    const { writeFileSync } = await import("node:fs");
    writeFileSync(`${files}/kit.json`, JSON.stringify(kitJson()));
    writeFileSync(`${files}/v2.json`, JSON.stringify(kitJson((k) => ({ ...k, version: 2 }))));
    writeFileSync(`${files}/broken.json`, '{"version": 1,');
    server = await serve([["/", files]]);
  });
  after(async () => {
    await server.close();
    (await import("node:fs")).rmSync(files, { recursive: true, force: true });
  });

  test("fetches and checks a kit", async () => {
    const kit = await loadKit(`${server.url}/kit.json`);
    assert.equal(kit.figures[0].rungs[0].url, `${server.url}/rungs/${SHA(1)}.png`);
  });

  const failures = [
    ["missing.json", /^kestrune-kit: cannot load http:\/\/127\.0\.0\.1:\d+\/missing\.json: HTTP 404 Not Found$/],
    ["broken.json", /^kestrune-kit: http:\/\/127\.0\.0\.1:\d+\/broken\.json is not JSON: /],
    ["v2.json", /^kestrune-kit: http:\/\/127\.0\.0\.1:\d+\/v2\.json: kit is of version 2; this library reads version 1$/],
  ];
  for (const [file, message] of failures) {
    test(`${file}: an Error that says what is wrong`, async () => {
      await assert.rejects(loadKit(`${server.url}/${file}`), { message });
    });
  }
});

test("the library's version is package.json's", () => {
  const pkg = JSON.parse(readFileSync(new URL("../../package.json", import.meta.url), "utf8"));
  assert.equal(version, pkg.version);
});

test("the exports map names the library and the plugin", async () => {
  const pkg = JSON.parse(readFileSync(new URL("../../package.json", import.meta.url), "utf8"));
  assert.deepEqual(Object.keys(pkg.exports), [".", "./jspsych"]);
  assert.equal(pkg.dependencies, undefined, "no runtime dependency");
  const library = await import("kestrune-kit");
  for (const name of ["loadKit", "pickRung", "showFigure", "preloadList", "preloadFigures"]) assert.equal(typeof library[name], "function", name);
  assert.match(readFileSync(new URL(`../../${pkg.exports["./jspsych"]}`, import.meta.url), "utf8"), /export default KestruneFigurePlugin;/);
});
