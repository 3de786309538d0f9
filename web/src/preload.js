// Preloading that leaves nothing to do at a trial's start: the rungs are
// fetched, decoded and checked, so that showing one is a draw.

import { preloadRungs } from "./kit.js";
import { rungPixels } from "./pixels.js";

/**
 * Fetches, decodes and checks the rungs `preloadList` names, so that
 * `showFigure` (and the plugin's trials) draw them at once.
 *
 * @param {object} kit As `loadKit` gives it.
 * @param {object} options As for `preloadList`.
 * @returns {Promise<string[]>} The rungs' addresses, once all are decoded.
 * @throws {Error} When a rung cannot be fetched or decoded, naming it.
 */
export async function preloadFigures(kit, options) {
  const rungs = preloadRungs(kit, options);
  await Promise.all(rungs.map((rung) => rungPixels(rung)));
  return rungs.map((rung) => rung.url);
}
