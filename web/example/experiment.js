// A peripheral-drift experiment over a kit: the virtual chinrest measures
// the screen's CSS pixels per degree, the rungs the figures need at that
// measure are preloaded, then each figure of the kit (the two gray levels
// swept) is shown 1:1 in device pixels at its visual angle, and the data
// are saved as CSV, a row per figure saying which pixels were shown at
// which angle.

import { loadKit, preloadFigures, preloadList } from "kestrune-kit";
import KestruneFigurePlugin from "kestrune-kit/jspsych";

/* global jsPsychCallFunction, jsPsychHtmlKeyboardResponse, jsPsychPreload, jsPsychVirtualChinrest */

const DATA_FILE = "kestrune-data.csv";

let kit;
try {
  kit = await loadKit("kit/kit.json");
} catch (error) {
  document.body.textContent = `The experiment cannot start: ${error.message}`;
  throw error;
}

const jsPsych = initJsPsych({
  on_finish: () => jsPsych.data.get().localSave("csv", DATA_FILE),
});

// The chinrest's measure, once it has run.
const cssPxPerDeg = () => jsPsych.data.get().filter({ trial_type: "virtual-chinrest" }).values().at(-1).px2deg;

const welcome = {
  type: jsPsychHtmlKeyboardResponse,
  stimulus:
    "<p>In this experiment you will see spiral figures and say whether they seem to turn.</p>" +
    "<p>First we measure your screen and how far you sit from it.</p><p>Press the space bar to begin.</p>",
  choices: [" "],
};

// resize_units "none": the page is not scaled, which would resample the figures.
const chinrest = {
  type: jsPsychVirtualChinrest,
  blindspot_reps: 3,
  resize_units: "none",
};

const preload = {
  type: jsPsychPreload,
  images: () => preloadList(kit, { cssPxPerDeg: cssPxPerDeg() }),
  message: "<p>Loading the figures…</p>",
  show_detailed_errors: true,
};

// Decoded and checked before the first trial, so each figure is on screen
// at its trial's first frame.
const decode = {
  type: jsPsychCallFunction,
  async: true,
  func: (done) =>
    preloadFigures(kit, { cssPxPerDeg: cssPxPerDeg() }).then(
      (rungs) => done({ rungs: rungs.length }),
      (error) => done({ error: error.message }),
    ),
};

const instructions = {
  type: jsPsychHtmlKeyboardResponse,
  stimulus:
    "<p>Look at the centre of each figure, then let your gaze wander around it.</p>" +
    "<p>If it seems to turn clockwise, press <b>F</b>; counter-clockwise, press <b>J</b>; " +
    "if it seems still, press the <b>space bar</b>.</p><p>Press the space bar to start.</p>",
  choices: [" "],
};

const block = {
  timeline: [
    {
      type: KestruneFigurePlugin,
      kit,
      figure: jsPsych.timelineVariable("figure"),
      choices: ["f", "j", " "],
      prompt: "<p>F: clockwise · J: counter-clockwise · space: still</p>",
      // The swept values (the two gray levels) as columns of the row.
      data: jsPsych.timelineVariable("values"),
    },
  ],
  timeline_variables: kit.figures.map((figure) => ({ figure: figure.id, values: figure.values })),
  randomize_order: true,
};

const goodbye = {
  type: jsPsychHtmlKeyboardResponse,
  stimulus: `<p>Thank you. The data are saved as ${DATA_FILE}.</p>`,
  choices: "NO_KEYS",
  trial_duration: 1500,
};

jsPsych.run([welcome, chinrest, preload, decode, instructions, block, goodbye]);
