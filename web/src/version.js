// The package's version, as package.json gives it (a test holds the two
// equal): jsPsych records it with every trial of the plugin.
export const version = "0.1.0";
