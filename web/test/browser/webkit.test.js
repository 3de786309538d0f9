import { test } from "node:test";

import { webkitMissing, withWebKit } from "../support/webkit.js";
import { exactnessTests } from "./exactness.js";

const missing = webkitMissing();
if (missing) {
  test(`WebKit: ${missing}`, () => {
    throw new Error(`WebKit cannot be driven: ${missing}`);
  });
} else {
  // WebKit reports no device-pixel sizes, so its figures are never
  // confirmed exact, though their pixels are; GTK scales by whole numbers
  // only, and a running MiniBrowser's ratio cannot be changed.
  exactnessTests({
    engine: "WebKit",
    dprs: [1, 2],
    confirms: false,
    open: (dpr, use) => withWebKit({ dpr }, use),
  });
}
