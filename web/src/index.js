// kestrune-kit: a kit's figures shown in a browser one figure pixel to one
// device pixel, at their visual angle.
export { KIT_VERSION, loadKit, validateKit, findFigure, pickRung, preloadList, preloadRungs } from "./kit.js";
export { showFigure, LAYOUT_TIMEOUT_MS } from "./show.js";
export { preloadFigures } from "./preload.js";
export { forgetDecodedRungs } from "./pixels.js";
export { version } from "./version.js";
