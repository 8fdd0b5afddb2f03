// The web fonts bundled with the UI: the Arabic face (regular and bold), and the musical symbols
// (accidentals written inside text, such as the half-flat) that no Arabic face carries. Import
// this module once from the app entry so the faces are registered before any screen draws text.
// Exports: arabicFontFamily.

import '@fontsource/noto-naskh-arabic/400.css';
import '@fontsource/noto-naskh-arabic/700.css';
import '@fontsource/noto-music/music-400.css';

/** CSS font-family for Arabic text drawn by the model's views (SVG overlays, drawings). */
export const arabicFontFamily = "'Noto Naskh Arabic', 'Noto Music', serif";
