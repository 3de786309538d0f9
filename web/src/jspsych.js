// The jsPsych 8 plugin "kestrune-figure": one of a kit's figures shown 1:1
// in device pixels at its visual angle until a key is pressed (or a time
// runs out), with what was shown in the trial's data.

import { ParameterType } from "jspsych";

import { findFigure } from "./kit.js";
import { showFigure } from "./show.js";
import { version } from "./version.js";

const info = {
  name: "kestrune-figure",
  version,
  parameters: {
    /** The kit, as `loadKit` from "kestrune-kit" gives it. */
    kit: {
      type: ParameterType.OBJECT,
      default: undefined,
    },
    /** The id of the kit's figure to show (its `id` in kit.json). */
    figure: {
      type: ParameterType.STRING,
      default: undefined,
    },
    /**
     * CSS pixels per degree of visual angle at the screen's centre; multiplied by the
     * device pixel ratio, it picks the rung. If null, the `px2deg` of the last
     * virtual-chinrest trial in the data (run with `resize_units: "none"`).
     */
    css_px_per_deg: {
      type: ParameterType.FLOAT,
      default: null,
    },
    /**
     * The keys the participant may respond with, as jsPsych names them (`"f"`, `" "`,
     * `"ArrowLeft"`); `"ALL_KEYS"` for any, `"NO_KEYS"` for none.
     */
    choices: {
      type: ParameterType.KEYS,
      default: "ALL_KEYS",
    },
    /** HTML shown below the figure, at the bottom of the window. */
    prompt: {
      type: ParameterType.HTML_STRING,
      default: null,
    },
    /** How long to wait for a response, in milliseconds; null waits for ever. */
    trial_duration: {
      type: ParameterType.INT,
      default: null,
    },
    /** If true, a response ends the trial; if false, the trial lasts `trial_duration`. */
    response_ends_trial: {
      type: ParameterType.BOOL,
      default: true,
    },
  },
  data: {
    /** The key the participant pressed, or null. */
    response: {
      type: ParameterType.STRING,
    },
    /** The response time in milliseconds from the figure's draw, or null. */
    rt: {
      type: ParameterType.INT,
    },
    /** The id of the figure shown. */
    figure: {
      type: ParameterType.STRING,
    },
    /** The rung's size in device pixels a side, or null when no rung was shown. */
    size: {
      type: ParameterType.INT,
    },
    /** The SHA-256 of the rung's pixels (its file's name), or null. */
    sha256: {
      type: ParameterType.STRING,
    },
    /** The figure's record: the parameters that make it again. */
    record: {
      type: ParameterType.STRING,
    },
    /** The device pixel ratio the figure was shown at. */
    dpr: {
      type: ParameterType.FLOAT,
    },
    /** Device pixels per degree: the CSS pixels per degree times `dpr`. */
    device_px_per_deg: {
      type: ParameterType.FLOAT,
    },
    /** The figure's width in degrees as shown: `size` / `device_px_per_deg`. */
    shown_deg: {
      type: ParameterType.FLOAT,
    },
    /** `shown_deg` less the figure's width in the kit, in degrees. */
    deg_error: {
      type: ParameterType.FLOAT,
    },
    /** True only if the browser confirmed each figure pixel on one device pixel. */
    exact: {
      type: ParameterType.BOOL,
    },
    /** Why `exact` is false (no rung, too large, unconfirmed), or null. */
    reason: {
      type: ParameterType.STRING,
    },
    /** How often the figure was fitted again during the trial (the ratio or the window changed). */
    refits: {
      type: ParameterType.INT,
    },
  },
};

/**
 * **kestrune-figure**: shows a figure of a Kestrune kit one figure pixel to one device
 * pixel at its visual angle, and records which exact pixels were shown at which angle.
 */
class KestruneFigurePlugin {
  static info = info;

  constructor(jsPsych) {
    this.jsPsych = jsPsych;
  }

  trial(displayElement, trial) {
    const cssPxPerDeg = trial.css_px_per_deg ?? this.chinrestPxPerDeg();
    // A kit without the figure stops here, before anything is shown.
    findFigure(trial.kit, trial.figure);
    displayElement.innerHTML = "";
    const stage = document.createElement("div");
    stage.className = "kestrune-figure-stage";
    stage.style.cssText = "position: fixed; inset: 0; overflow: hidden;";
    displayElement.append(stage);
    if (trial.prompt !== null) {
      const prompt = document.createElement("div");
      prompt.className = "kestrune-figure-prompt";
      prompt.style.cssText = "position: fixed; left: 0; right: 0; bottom: 2em; text-align: center;";
      prompt.innerHTML = trial.prompt;
      displayElement.append(prompt);
    }

    const stop = new AbortController();
    let refits = 0;
    let latest = null;
    const shown = showFigure(stage, trial.kit, trial.figure, {
      cssPxPerDeg,
      signal: stop.signal,
      onRefit: (again) => {
        refits++;
        latest = again;
      },
    }).catch((error) => ({
      figureId: trial.figure,
      size: null,
      sha256: null,
      record: null,
      dpr: window.devicePixelRatio,
      devicePxPerDeg: null,
      shownDeg: null,
      degError: null,
      exact: false,
      reason: error.message,
    }));

    let listener = null;
    let response = { key: null, rt: null };
    let ended = false;
    const end = () => {
      if (ended) return;
      ended = true;
      if (listener) this.jsPsych.pluginAPI.cancelKeyboardResponse(listener);
      this.jsPsych.pluginAPI.clearAllTimeouts();
      shown.then((first) => {
        const what = latest ?? first;
        stop.abort();
        this.jsPsych.finishTrial({
          response: response.key,
          rt: response.rt,
          figure: what.figureId,
          size: what.size,
          sha256: what.sha256,
          record: what.record,
          dpr: what.dpr,
          device_px_per_deg: what.devicePxPerDeg,
          shown_deg: what.shownDeg,
          deg_error: what.degError,
          exact: what.exact,
          reason: what.reason,
          refits,
        });
      });
    };
    if (trial.choices !== "NO_KEYS") {
      listener = this.jsPsych.pluginAPI.getKeyboardResponse({
        callback_function: (info) => {
          if (response.key === null) response = { key: info.key, rt: info.rt };
          if (trial.response_ends_trial) end();
        },
        valid_responses: trial.choices,
        rt_method: "performance",
        persist: false,
        allow_held_key: false,
      });
    }
    if (trial.trial_duration !== null) this.jsPsych.pluginAPI.setTimeout(end, trial.trial_duration);
  }

  chinrestPxPerDeg() {
    const chinrest = this.jsPsych.data.get().filter({ trial_type: "virtual-chinrest" }).values();
    const px2deg = chinrest.length > 0 ? chinrest[chinrest.length - 1].px2deg : undefined;
    if (typeof px2deg !== "number" || !(px2deg > 0)) {
      throw new Error(
        'kestrune-figure: css_px_per_deg is not given and no virtual-chinrest trial has measured px2deg ' +
          "(run one with blindspot_reps above 0 first, or give css_px_per_deg)",
      );
    }
    return px2deg;
  }
}

export default KestruneFigurePlugin;
