// A kit: the figures `kestrune-render --kit` wrote, each a ladder of rungs
// (the same figure drawn at sizes whose device pixels per degree rise in
// small steps), and the choice of the rung that shows a figure at its
// visual angle on the screen at hand. Plain data and plain functions: no
// DOM here, so that Node runs the same code the browser does.

/** The version of kit.json this library reads. */
export const KIT_VERSION = 1;

/**
 * Half a step, as a ratio, taken for a ladder of one rung, which has no
 * step of its own: half of the renderer's default 3 % step.
 */
export const LONE_RUNG_HALF_STEP = Math.sqrt(1.03);

const SHA256 = /^[0-9a-f]{64}$/;

/**
 * Fetches kit.json and checks it whole before anything is shown from it.
 *
 * @param {string | URL} url kit.json's address, relative to the page.
 * @returns {Promise<object>} The kit, its `url` and every rung's `url`
 *   absolute.
 * @throws {Error} Naming the address and what is wrong: an HTTP error, not
 *   JSON, another version, a missing or malformed field.
 */
export async function loadKit(url) {
  const base = globalThis.document?.baseURI ?? globalThis.location?.href;
  const address = new URL(url, base).href;
  let response;
  try {
    response = await fetch(address);
  } catch (error) {
    throw new Error(`kestrune-kit: cannot load ${address}: ${error.message}`);
  }
  if (!response.ok) {
    throw new Error(`kestrune-kit: cannot load ${address}: HTTP ${response.status} ${response.statusText}`.trimEnd());
  }
  const text = await response.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch (error) {
    throw new Error(`kestrune-kit: ${address} is not JSON: ${error.message}`);
  }
  return validateKit(json, address);
}

/**
 * Checks a kit's JSON and resolves its rungs' files against the kit's
 * address.
 *
 * @param {unknown} json kit.json, parsed.
 * @param {string} address kit.json's absolute address.
 * @returns {object} A copy of the kit with `url` set on it and its rungs.
 * @throws {Error} `kestrune-kit: ADDRESS: PATH ...` saying what is wrong.
 */
export function validateKit(json, address) {
  const fail = (path, what) => {
    throw new Error(`kestrune-kit: ${address}: ${path} ${what}`);
  };
  if (!isObject(json)) fail("kit.json", "is not an object");
  field(json, "version", "kit", fail);
  if (json.version !== KIT_VERSION) {
    fail("kit", `is of version ${JSON.stringify(json.version)}; this library reads version ${KIT_VERSION}`);
  }
  const generator = typeof json.generator === "string" ? json.generator : null;
  const figures = field(json, "figures", "kit", fail);
  if (!Array.isArray(figures) || figures.length === 0) fail("figures", "is not a list of at least one figure");
  const ids = new Set();
  const checked = figures.map((figure, f) => {
    const path = `figures[${f}]`;
    if (!isObject(figure)) fail(path, "is not an object");
    const id = field(figure, "id", path, fail);
    if (typeof id !== "string" || id === "") fail(`${path}.id`, "is not a non-empty text");
    if (ids.has(id)) fail(`${path}.id`, `repeats the id "${id}"`);
    ids.add(id);
    const values = field(figure, "values", path, fail);
    if (!isObject(values)) fail(`${path}.values`, "is not an object");
    const deg = field(figure, "deg", path, fail);
    if (!isPositive(deg)) fail(`${path}.deg`, "is not a positive number");
    const record = field(figure, "record", path, fail);
    if (typeof record !== "string") fail(`${path}.record`, "is not a text");
    const rungs = field(figure, "rungs", path, fail);
    if (!Array.isArray(rungs) || rungs.length === 0) fail(`${path}.rungs`, "is not a list of at least one rung");
    return {
      id,
      values: { ...values },
      deg,
      record,
      rungs: rungs.map((rung, r) => checkRung(rung, `${path}.rungs[${r}]`, rungs[r - 1], address, fail)),
    };
  });
  return { version: json.version, generator, url: address, figures: checked };
}

function checkRung(rung, path, previous, address, fail) {
  if (!isObject(rung)) fail(path, "is not an object");
  const size = field(rung, "size", path, fail);
  if (!Number.isInteger(size) || size <= 0) fail(`${path}.size`, "is not a positive whole number");
  if (previous && isObject(previous) && !(size > previous.size)) {
    fail(`${path}.size`, `(${size}) is not above the rung before it: rungs are sorted by size`);
  }
  const ppd = field(rung, "ppd", path, fail);
  if (!isPositive(ppd)) fail(`${path}.ppd`, "is not a positive number");
  const file = field(rung, "file", path, fail);
  if (typeof file !== "string" || !isInsideFolder(file)) {
    fail(`${path}.file`, `(${JSON.stringify(file)}) is not a path inside the kit's folder`);
  }
  const sha256 = field(rung, "sha256", path, fail);
  if (typeof sha256 !== "string" || !SHA256.test(sha256)) fail(`${path}.sha256`, "is not 64 lower-case hex digits");
  const bytes = field(rung, "bytes", path, fail);
  if (!Number.isInteger(bytes) || bytes <= 0) fail(`${path}.bytes`, "is not a positive whole number");
  return { size, ppd, file, sha256, bytes, url: new URL(file, address).href };
}

function field(object, name, path, fail) {
  if (!Object.hasOwn(object, name) || object[name] === null) fail(path, `has no "${name}"`);
  return object[name];
}

// A kit's files stay beside it: a relative path with no scheme, no root and
// no way up, so that a kit copied elsewhere is whole.
function isInsideFolder(file) {
  if (file === "" || /^[a-z][a-z0-9+.-]*:/i.test(file) || file.startsWith("/") || file.includes("\\")) return false;
  return file.split("/").every((part) => part !== ".." && part !== "");
}

function isObject(value) {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isPositive(value) {
  return typeof value === "number" && Number.isFinite(value) && value > 0;
}

/**
 * The kit's figure of that id.
 *
 * @throws {Error} When the kit has none, naming the ids it has.
 */
export function findFigure(kit, figureId) {
  const figure = kit.figures.find((f) => f.id === String(figureId));
  if (figure) return figure;
  const ids = kit.figures.map((f) => `"${f.id}"`);
  const shown = ids.length > 8 ? `${ids.slice(0, 8).join(", ")}, …` : ids.join(", ");
  throw new Error(`kestrune-kit: the kit has no figure "${figureId}" (its figures: ${shown})`);
}

/**
 * The rung nearest in ratio to a screen's device pixels per degree.
 *
 * Inside the ladder's range every px/deg has a rung within half of the
 * ladder's largest step (in ratio, the square root of it); beyond its ends
 * a rung is taken only as near as that, and farther out there is none: a
 * figure is never shown scaled.
 *
 * @param {object} figure One of a kit's figures.
 * @param {number} devicePxPerDeg Device pixels per degree at the screen's
 *   centre.
 * @returns {{ rung: object | null, reason: string | null }}
 */
export function pickRung(figure, devicePxPerDeg) {
  if (!isPositive(devicePxPerDeg)) {
    return { rung: null, reason: `device px/deg ${devicePxPerDeg} is not a positive number` };
  }
  const { rungs } = figure;
  const distance = (rung) => Math.abs(Math.log(rung.ppd / devicePxPerDeg));
  let best = rungs[0];
  for (const rung of rungs) if (distance(rung) < distance(best)) best = rung;
  const halfStep = ladderHalfStep(rungs);
  // The slack keeps a px/deg right at a bound, as its formula gives it, inside.
  if (distance(best) <= Math.log(halfStep) + 1e-12) return { rung: best, reason: null };
  const first = rungs[0];
  const last = rungs[rungs.length - 1];
  return {
    rung: null,
    reason:
      `figure "${figure.id}": ${round(devicePxPerDeg)} device px/deg is outside its ladder ` +
      `(${round(first.ppd)} to ${round(last.ppd)} px/deg, ${round(first.ppd / halfStep)} to ${round(last.ppd * halfStep)} ` +
      `within half its largest step), so no rung shows it at ${figure.deg}° unscaled`,
  };
}

/** Half of the ladder's largest step from one rung to the next, as a ratio. */
export function ladderHalfStep(rungs) {
  if (rungs.length === 1) return LONE_RUNG_HALF_STEP;
  let largest = 1;
  for (let i = 1; i < rungs.length; i++) largest = Math.max(largest, rungs[i].ppd / rungs[i - 1].ppd);
  return Math.sqrt(largest);
}

/**
 * The rungs a timeline needs once the px/deg is known: one per figure,
 * each file once, for `@jspsych/plugin-preload`'s `images` or plain
 * `fetch`. Figures outside their ladder need none (their trials say so).
 *
 * @param {object} kit As `loadKit` gives it.
 * @param {{ cssPxPerDeg?: number, devicePxPerDeg?: number, dpr?: number,
 *   figures?: string[] }} options The screen's px/deg, in CSS pixels
 *   (multiplied by `dpr`, the current `devicePixelRatio` by default) or in
 *   device pixels; the figures' ids (all by default).
 * @returns {string[]} The rungs' absolute addresses.
 */
export function preloadList(kit, options) {
  return [...new Set(preloadRungs(kit, options).map((rung) => rung.url))];
}

/** The rungs behind `preloadList`, as the kit describes them. */
export function preloadRungs(kit, options = {}) {
  const devicePxPerDeg = resolveDevicePxPerDeg(options);
  const ids = options.figures ?? kit.figures.map((f) => f.id);
  const rungs = new Map();
  for (const id of ids) {
    const { rung } = pickRung(findFigure(kit, id), devicePxPerDeg);
    if (rung) rungs.set(rung.url, rung);
  }
  return [...rungs.values()];
}

/**
 * Device pixels per degree from the options: `devicePxPerDeg` as given, or
 * `cssPxPerDeg` times the device pixel ratio (`dpr`, else the window's).
 *
 * @throws {Error} When neither or both are given, or one is not positive.
 */
export function resolveDevicePxPerDeg({ cssPxPerDeg, devicePxPerDeg, dpr } = {}) {
  const hasCss = cssPxPerDeg !== undefined && cssPxPerDeg !== null;
  const hasDevice = devicePxPerDeg !== undefined && devicePxPerDeg !== null;
  if (hasCss === hasDevice) throw new Error("kestrune-kit: give either cssPxPerDeg or devicePxPerDeg");
  if (hasDevice) {
    if (!isPositive(devicePxPerDeg)) throw new Error(`kestrune-kit: devicePxPerDeg ${devicePxPerDeg} is not a positive number`);
    return devicePxPerDeg;
  }
  if (!isPositive(cssPxPerDeg)) throw new Error(`kestrune-kit: cssPxPerDeg ${cssPxPerDeg} is not a positive number`);
  return cssPxPerDeg * (dpr ?? globalThis.devicePixelRatio ?? 1);
}

function round(x) {
  return Math.round(x * 100) / 100;
}
