// Colours of the drawings on the app's dark warm background.
// Exports: palette, Tone, toneColours.

export const palette = {
  accent: '#d9a441',
  excellent: '#6fbf8e',
  good: '#e0b458',
  review: '#e07a5f',
  line: '#5c4a3a',
  ink: '#e8dcc8',
  muted: '#a8957e',
  string: '#b8a48c',
} as const;

/** How a place is marked on a drawing. */
export type Tone = 'target' | 'active' | 'correct' | 'wrong' | 'ghost';

export const toneColours: Readonly<Record<Tone, string>> = {
  target: palette.accent,
  active: palette.good,
  correct: palette.excellent,
  wrong: palette.review,
  ghost: palette.line,
};
