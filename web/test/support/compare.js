// A screenshot held against a rung's PNG, pixel by pixel.

import { readFileSync } from "node:fs";

import pngjs from "pngjs";

const { PNG } = pngjs;

export function readPng(bytes) {
  return PNG.sync.read(Buffer.isBuffer(bytes) ? bytes : Buffer.from(bytes));
}

/**
 * Counts the rung's pixels whose red, green or blue differ from the
 * screenshot's with the rung's corner at device pixel (x0, y0); where some
 * do, also the offset within two pixels that differs least, to tell a
 * misplaced figure from a resampled one.
 */
export function compareWithRung(screenshotBytes, rungPath, x0, y0) {
  const shot = readPng(screenshotBytes);
  const rung = readPng(readFileSync(rungPath));
  const differing = (dx, dy) => {
    let count = 0;
    for (let y = 0; y < rung.height; y++) {
      for (let x = 0; x < rung.width; x++) {
        const sx = x + x0 + dx;
        const sy = y + y0 + dy;
        const i = (y * rung.width + x) * 4;
        const j = (sy * shot.width + sx) * 4;
        const inside = sx >= 0 && sy >= 0 && sx < shot.width && sy < shot.height;
        if (!inside || rung.data[i] !== shot.data[j] || rung.data[i + 1] !== shot.data[j + 1] || rung.data[i + 2] !== shot.data[j + 2]) {
          count++;
        }
      }
    }
    return count;
  };
  const result = { differing: differing(0, 0), pixels: rung.width * rung.height, screenshot: [shot.width, shot.height] };
  if (result.differing > 0) {
    let best = { dx: 0, dy: 0, differing: result.differing };
    for (let dy = -2; dy <= 2; dy++) {
      for (let dx = -2; dx <= 2; dx++) {
        const count = differing(dx, dy);
        if (count < best.differing) best = { dx, dy, differing: count };
      }
    }
    result.nearest = best;
  }
  return result;
}
