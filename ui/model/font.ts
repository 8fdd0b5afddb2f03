// The faces bundled with the UI: Arabic (regular and bold) and Latin, the musical symbols
// (accidentals written inside text, such as the half-flat) and the few signs the texts use.
// Import this module once from the app entry so the faces are registered before any screen
// draws text.
// Exports: fontStack, arabicFontFamily.

import './fonts/fonts.css';

/** The one stack for all text: the Arabic face first, so spaces, digits and punctuation are its own. */
export const fontStack = "'Ludara Arabic', 'Ludara Latin', 'Ludara Music', 'Ludara Signs', 'Ludara Symbols', sans-serif";

/** CSS font-family for Arabic text drawn by the model's views (SVG overlays, drawings). */
export const arabicFontFamily = fontStack;
