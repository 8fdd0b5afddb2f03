// The faces bundled with the UI: Arabic (regular and bold) and Latin, the musical symbols
// (accidentals written inside text, such as the half-flat) and the few signs the texts use.
// Import this module once from the app entry so the faces are registered before any screen
// draws text.
// Exports: fontStack, arabicFontFamily, bundledFacesLoaded.

import './fonts/fonts.css';

/** The one stack for all text: the Arabic face first, so spaces, digits and punctuation are its own. */
export const fontStack = "'Ludara Arabic', 'Ludara Latin', 'Ludara Music', 'Ludara Signs', 'Ludara Symbols', sans-serif";

/** CSS font-family for Arabic text drawn by the model's views (SVG overlays, drawings). */
export const arabicFontFamily = fontStack;

/**
 * Resolves once every face declared so far has loaded or failed, or after `limitMs`. Text laid
 * out while the faces load is measured with the system's fallback faces, which the page then
 * holds for its first half-minute (about 2.5 MB); the window stays hidden until the first frame
 * in any case, so waiting here costs the student nothing.
 */
export function bundledFacesLoaded(faces: Iterable<FontFace> = document.fonts, limitMs = 2000): Promise<void> {
  const loads = Promise.allSettled([...faces].map((face) => face.load()));
  const limit = new Promise<void>((resolve) => setTimeout(resolve, limitMs));
  return Promise.race([loads.then(() => undefined), limit]);
}
