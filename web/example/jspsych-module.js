// jsPsych's browser build as the module "jspsych", which the plugin
// imports: the same ParameterType the page's jsPsych checks against.
export const { ParameterType, initJsPsych } = globalThis.jsPsychModule;
