// Kits for the tests, made by the renderer as a user makes them.

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { validateKit } from "../../src/kit.js";

export const RENDER =
  process.env.KESTRUNE_RENDER ?? fileURLToPath(new URL("../../../build/src/kestrune-render", import.meta.url));

/**
 * Runs `kestrune-render --kit DIR ARGS...` into a new folder.
 *
 * @returns {{ dir: string, kit: object }} The folder and its kit.json as
 *   the library reads it (rungs resolved against /kit/kit.json).
 */
export function makeKit(args) {
  const dir = mkdtempSync(join(tmpdir(), "kestrune-web-kit-"));
  execFileSync(RENDER, ["--kit", dir, ...args], { timeout: 300_000, stdio: ["ignore", "ignore", "inherit"] });
  const kit = validateKit(JSON.parse(readFileSync(join(dir, "kit.json"), "utf8")), "http://test/kit/kit.json");
  return { dir, kit };
}

/** The rung's file in the kit's folder. */
export function rungFile(dir, rung) {
  return join(dir, rung.file);
}
