import { withBrowser } from "../support/browsers.js";
import { exactnessTests } from "./exactness.js";

exactnessTests({
  engine: "Firefox",
  dprs: [1, 1.25, 1.5, 2, 3],
  confirms: true,
  open: (dpr, use) => withBrowser("firefox", { dpr }, (browser, page) => use(page)),
  // WebDriver BiDi's ratio override is the one change of ratio a headless
  // Firefox takes while running. It draws at the new ratio (the screenshot
  // holds the rung's pixels exactly), but its ResizeObserver still reports
  // device pixels at the old one, so the library cannot confirm the re-fit
  // and says so.
  refit: {
    what: "the page's ratio overridden to 2 over WebDriver BiDi",
    from: 1.5,
    to: 2,
    open: (use) => withBrowser("firefox", { dpr: 1.5 }, (browser, page) => use(page)),
    change: (page) => page.setViewport({ width: 800, height: 500, deviceScaleFactor: 2 }),
    unconfirmed: (size) => `the browser lays the figure over ${Math.floor((size / 2) * 1.5)} × ${Math.floor((size / 2) * 1.5)} device px, not ${size} × ${size}`,
  },
});
