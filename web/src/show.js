// Shows a kit's figure one figure pixel to one device pixel: a canvas whose
// backing store is the rung's size, whose CSS size is that size over the
// device pixel ratio and whose top-left corner lies on the device-pixel
// grid, centred in its container. What the browser cannot confirm of that
// is said, never hidden: the result's `exact` is true only when every check
// below held.

import { findFigure, pickRung, resolveDevicePxPerDeg } from "./kit.js";
import { rungPixels } from "./pixels.js";

/** How long the browser may take to lay a figure out before it counts as unconfirmed. */
export const LAYOUT_TIMEOUT_MS = 2000;

/** How long a layout that fails a check may wait for one that passes. */
const SETTLE_MS = 500;

// Layout units (1/64 CSS px in Chromium, 1/60 in Firefox and WebKit) let a
// corner or an edge land a little off the ideal; painting snaps it to the
// nearest device pixel. Off by more than this, it may not.
const GRID_SLACK = 0.1;

/**
 * Shows a figure of the kit in the container, at its visual angle.
 *
 * @param {Element} container Where the figure goes, centred; a container
 *   with no height takes the figure's.
 * @param {object} kit As `loadKit` gives it.
 * @param {string} figureId One of the kit's figures.
 * @param {{ cssPxPerDeg?: number, devicePxPerDeg?: number,
 *   signal?: AbortSignal, onRefit?: (shown: object) => void }} options
 *   The screen's px/deg, in CSS pixels (multiplied by the current
 *   `devicePixelRatio`, again at each re-fit) or in device pixels (kept
 *   through a change of ratio); `signal` removes the figure and stops
 *   watching; `onRefit` receives what is shown after each re-fit (a change
 *   of the ratio: page zoom, another screen; or of the container's size).
 * @returns {Promise<object>} What was shown: `{ figureId, size, sha256,
 *   record, dpr, cssPxPerDeg, devicePxPerDeg, shownDeg, degError, exact,
 *   reason, element }`; without a rung (outside the ladder, a file that
 *   does not load) `size`, `sha256`, `shownDeg`, `degError` and `element`
 *   are null and nothing is shown.
 * @throws {Error} When the kit has no such figure or the px/deg is missing.
 */
export async function showFigure(container, kit, figureId, options = {}) {
  const figure = findFigure(kit, figureId);
  resolveDevicePxPerDeg({ ...options, dpr: 1 });
  return new FigureView(container, figure, options).shown;
}

class FigureView {
  constructor(container, figure, options) {
    this.figure = figure;
    this.options = options;
    this.generation = 0;
    this.stopped = false;
    this.rung = null;
    this.frame = document.createElement("div");
    this.frame.className = "kestrune-figure-frame";
    this.frame.style.cssText = "position: relative; width: 100%; height: 100%; overflow: visible;";
    this.canvas = document.createElement("canvas");
    this.canvas.className = "kestrune-figure";
    this.canvas.style.cssText = "position: absolute; display: block; margin: 0; border: 0; padding: 0; image-rendering: pixelated;";
    container.append(this.frame);
    this.onRatioChange = () => this.refit();
    this.frameWatcher = new ResizeObserver(() => {
      const { width, height } = this.frame.getBoundingClientRect();
      if (this.frameSize && (width !== this.frameSize.width || height !== this.frameSize.height)) this.refit();
    });
    this.frameWatcher.observe(this.frame);
    // The first fit to complete answers showFigure (a change of ratio while
    // the first rung loads supersedes it); every later one is a re-fit.
    this.shown = new Promise((resolve) => {
      this.answer = resolve;
    });
    options.signal?.addEventListener("abort", () => this.stop(), { once: true });
    if (options.signal?.aborted) this.stop();
    else this.refit();
  }

  stop() {
    if (this.stopped) return;
    this.stopped = true;
    this.generation++;
    this.frameWatcher.disconnect();
    this.ratioQuery?.removeEventListener("change", this.onRatioChange);
    this.frame.remove();
    this.answer?.(this.notShown(this.base(window.devicePixelRatio), "the figure was removed before it was shown"));
    this.answer = null;
  }

  refit() {
    if (this.stopped) return;
    // A frame taken out of the page (a trial's display cleared) ends the watch.
    if (!this.frame.isConnected) {
      this.stop();
      return;
    }
    const dpr = window.devicePixelRatio;
    this.fit(dpr).then(
      (shown) => shown && this.report(shown),
      (error) => this.report(this.notShown(this.base(dpr), `the figure could not be shown: ${error.message}`)),
    );
  }

  report(shown) {
    if (this.stopped) return;
    if (this.answer) {
      this.answer(shown);
      this.answer = null;
    } else {
      this.options.onRefit?.(shown);
    }
  }

  base(dpr) {
    const devicePxPerDeg = resolveDevicePxPerDeg({ ...this.options, dpr });
    return { figureId: this.figure.id, record: this.figure.record, dpr, cssPxPerDeg: devicePxPerDeg / dpr, devicePxPerDeg };
  }

  async fit(dpr) {
    const generation = ++this.generation;
    this.watchRatio(dpr);
    const base = this.base(dpr);
    const { devicePxPerDeg } = base;
    const { rung, reason } = pickRung(this.figure, devicePxPerDeg);
    if (!rung) return this.notShown(base, reason);
    if (rung !== this.rung) this.canvas.style.visibility = "hidden";
    let pixels;
    try {
      pixels = await rungPixels(rung);
    } catch (error) {
      return generation === this.generation ? this.notShown(base, error.message) : null;
    }
    if (generation !== this.generation) return null;
    if (rung !== this.rung) this.draw(rung, pixels.bitmap);
    const fitReason = this.place(rung.size, dpr);
    const display = await confirmDisplay(this.canvas, rung.size, dpr);
    if (generation !== this.generation) return null;
    const why = pixels.reason ?? fitReason ?? display;
    const shownDeg = rung.size / devicePxPerDeg;
    return {
      ...base,
      size: rung.size,
      sha256: rung.sha256,
      shownDeg,
      degError: shownDeg - this.figure.deg,
      exact: why === null,
      reason: why,
      element: this.canvas,
    };
  }

  notShown(base, reason) {
    this.rung = null;
    this.canvas.remove();
    return { ...base, size: null, sha256: null, shownDeg: null, degError: null, exact: false, reason, element: null };
  }

  draw(rung, bitmap) {
    const { canvas } = this;
    canvas.width = rung.size;
    canvas.height = rung.size;
    // Resizing the canvas resets its context, smoothing included.
    const context = canvas.getContext("2d", { alpha: false });
    context.imageSmoothingEnabled = false;
    context.drawImage(bitmap, 0, 0);
    canvas.dataset.sha256 = rung.sha256;
    this.rung = rung;
  }

  // Sizes the canvas to size / dpr CSS px and puts its corner on the device
  // pixel nearest to centring it in the frame. Returns why it does not fit
  // the frame, or null.
  place(size, dpr) {
    const { canvas, frame } = this;
    const cssSize = `${size / dpr}px`;
    canvas.style.width = cssSize;
    canvas.style.height = cssSize;
    frame.style.height = "100%";
    if (!canvas.isConnected) frame.append(canvas);
    let box = frame.getBoundingClientRect();
    const ownHeight = box.height === 0;
    if (ownHeight) {
      frame.style.height = cssSize;
      box = frame.getBoundingClientRect();
    }
    this.frameSize = { width: box.width, height: box.height };
    const left = box.left * dpr;
    const top = box.top * dpr;
    const width = box.width * dpr;
    const height = box.height * dpr;
    canvas.style.left = `${(Math.round(left + (width - size) / 2) - left) / dpr}px`;
    canvas.style.top = `${(Math.round(top + (height - size) / 2) - top) / dpr}px`;
    canvas.style.visibility = "visible";
    if (size <= width + GRID_SLACK && (ownHeight || size <= height + GRID_SLACK)) return null;
    return (
      `figure "${this.figure.id}" is ${size} × ${size} device px and its container ` +
      `${Math.round(width)} × ${Math.round(height)}: shown unscaled, not whole`
    );
  }

  watchRatio(dpr) {
    this.ratioQuery?.removeEventListener("change", this.onRatioChange);
    this.ratioQuery = window.matchMedia(`(resolution: ${dpr}dppx)`);
    this.ratioQuery.addEventListener("change", this.onRatioChange);
  }
}

// Waits for the browser to lay the canvas out, then checks what it did:
// the device-pixel size it reports, the size and corner the page's
// transforms leave, and pinch zoom. Resolves to why 1:1 is unconfirmed, or
// null. A layout that fails a check is given SETTLE_MS to be followed by
// one that passes: just after a change of the ratio, Chromium reports one
// layout at the old ratio first.
function confirmDisplay(canvas, size, dpr) {
  return new Promise((resolve) => {
    let observer;
    let failed = null;
    let settle;
    const finish = (reason) => {
      clearTimeout(timer);
      clearTimeout(settle);
      observer.disconnect();
      resolve(reason);
    };
    const timer = setTimeout(
      () => finish(failed ?? `the browser did not lay the figure out within ${LAYOUT_TIMEOUT_MS / 1000} s (a hidden page?), so 1:1 is unconfirmed`),
      LAYOUT_TIMEOUT_MS,
    );
    observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      const reason = checkLayout(canvas, entry, size, dpr);
      // Without device-pixel sizes no later layout can confirm more.
      if (reason === null || !entry.devicePixelContentBoxSize) {
        finish(reason);
        return;
      }
      failed = reason;
      settle ??= setTimeout(() => finish(failed), SETTLE_MS);
    });
    try {
      observer.observe(canvas, { box: "device-pixel-content-box" });
    } catch {
      observer.observe(canvas);
    }
  });
}

function checkLayout(canvas, entry, size, dpr) {
  const rect = canvas.getBoundingClientRect();
  const width = rect.width * dpr;
  const height = rect.height * dpr;
  if (Math.abs(width - size) > GRID_SLACK || Math.abs(height - size) > GRID_SLACK) {
    return `the page scales the figure: ${size} × ${size} px shown over ${fixed(width)} × ${fixed(height)} device px (a CSS transform or zoom on an ancestor?)`;
  }
  const dx = offGrid(rect.left * dpr);
  const dy = offGrid(rect.top * dpr);
  if (Math.abs(dx) > GRID_SLACK || Math.abs(dy) > GRID_SLACK) {
    return `the figure's corner is off the device-pixel grid by ${fixed(dx)}, ${fixed(dy)} px`;
  }
  const scale = window.visualViewport?.scale ?? 1;
  if (scale !== 1) return `the page is pinch-zoomed (scale ${fixed(scale)}), which resamples the figure`;
  const devicePixels = entry.devicePixelContentBoxSize?.[0];
  if (!devicePixels) {
    return "the browser does not report device-pixel sizes (devicePixelContentBoxSize), so 1:1 is unconfirmed";
  }
  if (devicePixels.inlineSize !== size || devicePixels.blockSize !== size) {
    return `the browser lays the figure over ${devicePixels.inlineSize} × ${devicePixels.blockSize} device px, not ${size} × ${size}`;
  }
  return null;
}

function offGrid(x) {
  return x - Math.round(x);
}

function fixed(x) {
  return Number(x.toFixed(3));
}
