// The Arabic web font bundled with the UI (regular and bold); import this module once from
// the app entry so the faces are registered before any screen draws text.
// Exports: arabicFontFamily.

import '@fontsource/noto-naskh-arabic/400.css';
import '@fontsource/noto-naskh-arabic/700.css';

/** CSS font-family for Arabic text drawn by the model's views (SVG overlays, drawings). */
export const arabicFontFamily = "'Noto Naskh Arabic', serif";
