// A static file server on the loopback address for the browser tests: each
// URL prefix serves one folder, with the MIME types a kit and the library
// need. Loopback counts as a secure origin, so pages get crypto.subtle.

import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, resolve, sep } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".png": "image/png",
  ".map": "application/json",
};

/**
 * @param {Array<[string, string]>} mounts URL prefixes ("/", "/kit/") and
 *   their folders, the longest prefix first.
 * @returns {Promise<{ url: string, close: () => Promise<void> }>}
 */
export async function serve(mounts) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const mount = mounts.find(([prefix]) => path.startsWith(prefix));
    const file = mount && resolveInside(mount[1], path.slice(mount[0].length));
    let stat;
    try {
      stat = file && statSync(file);
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      response.writeHead(404, { "content-type": "text/plain" });
      response.end("not found");
      return;
    }
    response.writeHead(200, {
      "content-type": TYPES[extname(file)] ?? "application/octet-stream",
      "content-length": stat.size,
      "cache-control": "no-cache",
    });
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

function resolveInside(root, rest) {
  const base = resolve(root);
  const file = normalize(join(base, rest));
  return file === base || file.startsWith(base + sep) ? file : null;
}
