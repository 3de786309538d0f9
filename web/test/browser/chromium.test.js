import { withBrowser } from "../support/browsers.js";
import { exactnessTests } from "./exactness.js";

exactnessTests({
  engine: "Chromium",
  dprs: [1, 1.25, 1.5, 2, 3],
  confirms: true,
  open: (dpr, use) => withBrowser("chromium", { dpr }, (browser, page) => use(page)),
  // Two virtual screens side by side, and the window moved from one to the
  // other. (Device metrics emulation would not do: it scales what was
  // drawn at the real ratio, and the library rightly calls that not exact.)
  refit: {
    what: "the window moved to a screen of ratio 2",
    from: 1.5,
    to: 2,
    open: (use) =>
      withBrowser("chromium", { extraArgs: ["--screen-info={0,0 1000x700 devicePixelRatio=1.5}{1000,0 1000x700 devicePixelRatio=2}"] }, (browser, page) => use(page)),
    change: async (page) => {
      const cdp = await page.createCDPSession();
      const { windowId } = await cdp.send("Browser.getWindowForTarget");
      await cdp.send("Browser.setWindowBounds", { windowId, bounds: { left: 1100, top: 50 } });
    },
  },
});
