// A rung's pixels, fetched and decoded once and checked against the SHA-256
// the kit names them by, so that a trial draws them at once and only what
// the renderer wrote is ever shown as exact.
//
// Decoding asks for the file's bytes as they are: no colour-space
// conversion (a PNG's gAMA, sRGB or iCCP chunk could otherwise make a
// browser convert; the renderer writes none) and no premultiplied alpha.
// The check reads the decoded pixels back and hashes their red, green and
// blue bytes row by row, the form the renderer hashes.

const decoded = new Map();

/**
 * The rung's decoded pixels, from the cache or fetched now.
 *
 * @param {{ url: string, size: number, sha256: string }} rung
 * @returns {Promise<{ bitmap: ImageBitmap, checked: boolean, reason: string | null }>}
 *   `checked` true when the decoded pixels hash to the rung's SHA-256; else
 *   `reason` says why not. Rejects when the file cannot be fetched or
 *   decoded (and is then fetched again next time).
 */
export function rungPixels(rung) {
  let pending = decoded.get(rung.url);
  if (!pending) {
    pending = decodeRung(rung);
    decoded.set(rung.url, pending);
    pending.catch(() => decoded.delete(rung.url));
  }
  return pending;
}

/** Whether the rung's pixels are decoded already (a trial then draws them at once). */
export function isDecoded(rung) {
  return decoded.has(rung.url);
}

/** Forgets every decoded rung, freeing their memory. */
export function forgetDecodedRungs() {
  for (const pending of decoded.values()) pending.then((p) => p.bitmap.close(), () => {});
  decoded.clear();
}

async function decodeRung(rung) {
  let response;
  try {
    response = await fetch(rung.url);
  } catch (error) {
    throw new Error(`kestrune-kit: cannot load ${rung.url}: ${error.message}`);
  }
  if (!response.ok) throw new Error(`kestrune-kit: cannot load ${rung.url}: HTTP ${response.status}`);
  const blob = await response.blob();
  let bitmap;
  try {
    bitmap = await decodeUnconverted(blob);
  } catch (error) {
    throw new Error(`kestrune-kit: ${rung.url} does not decode as a picture: ${error.message}`);
  }
  if (bitmap.width !== rung.size || bitmap.height !== rung.size) {
    bitmap.close();
    throw new Error(`kestrune-kit: ${rung.url} is ${bitmap.width} × ${bitmap.height}, not the rung's ${rung.size} × ${rung.size}`);
  }
  return { bitmap, ...(await checkPixels(bitmap, rung)) };
}

async function decodeUnconverted(blob) {
  try {
    return await createImageBitmap(blob, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
  } catch (error) {
    // A browser that knows these options but not their values throws a
    // TypeError; the check below then tells whether its default decode kept
    // the pixels.
    if (error instanceof TypeError) return createImageBitmap(blob);
    throw error;
  }
}

async function checkPixels(bitmap, rung) {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) {
    return {
      checked: false,
      reason: "the decoded pixels could not be checked: SHA-256 (crypto.subtle) needs a secure page (https or localhost)",
    };
  }
  const { width, height } = bitmap;
  const canvas = makeScratchCanvas(width, height);
  const context = canvas.getContext("2d", { willReadFrequently: true });
  context.imageSmoothingEnabled = false;
  context.drawImage(bitmap, 0, 0);
  const rgba = context.getImageData(0, 0, width, height).data;
  const rgb = new Uint8Array(width * height * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  const hash = hex(await subtle.digest("SHA-256", rgb));
  if (hash === rung.sha256) return { checked: true, reason: null };
  return {
    checked: false,
    reason:
      `the pixels decoded from ${rung.file} are not the kit's (SHA-256 ${hash.slice(0, 12)}…, not ${rung.sha256.slice(0, 12)}…): ` +
      "the file is not the rung's, or the browser converted its colours or alters pixels read back from a canvas",
  };
}

function makeScratchCanvas(width, height) {
  if (typeof OffscreenCanvas === "function") return new OffscreenCanvas(width, height);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");
}
