// Note values: the durations taught in lessons, the engraver's duration codes, beats and tempo.
// Exports: DurationInfo, durations, barBeats, minBpm, maxBpm, durationCode, beatSeconds,
// isRestCode, isDottedCode.

export interface DurationInfo {
  id: 'ronde' | 'blanche' | 'noire' | 'croche';
  nameAr: string;
  nameFr: string;
  glossEn: string;
  beats: number;
  glyph: string;
}

export const durations: readonly DurationInfo[] = [
  { id: 'ronde', nameAr: 'روند', nameFr: 'Ronde', glossEn: 'Whole', beats: 4, glyph: '\u{1D15D}' },
  { id: 'blanche', nameAr: 'بلانش', nameFr: 'Blanche', glossEn: 'Half', beats: 2, glyph: '\u{1D15E}' },
  { id: 'noire', nameAr: 'نوار', nameFr: 'Noire', glossEn: 'Quarter', beats: 1, glyph: '\u{1D15F}' },
  { id: 'croche', nameAr: 'كروش', nameFr: 'Croche', glossEn: 'Eighth', beats: 0.5, glyph: '\u{1D160}' },
];

/** Beats in the 4/4 bar used throughout. */
export const barBeats = 4;
export const minBpm = 40;
export const maxBpm = 208;

const codeBounds: readonly (readonly [number, string])[] = [
  [4, 'w'], [3, 'hd'], [2, 'h'], [1.5, 'qd'], [1, 'q'], [0.75, '8d'], [0.5, '8'],
];

// Triplet lengths such as 1/3 × 3/2 land a hair under their bound.
const tolerance = 1e-9;

/** The engraver's code for a length in beats; a triplet note is written as 3/2 of its length. */
export function durationCode(beats: number, rest = false, tuplet: boolean | number = false): string {
  const written = tuplet ? (beats * 3) / 2 : beats;
  const code = codeBounds.find(([bound]) => written + tolerance >= bound)?.[1] ?? '16';
  return rest ? `${code}r` : code;
}

export function beatSeconds(bpm: number): number {
  return 60 / bpm;
}

export function isRestCode(code: string): boolean {
  return code.endsWith('r');
}

export function isDottedCode(code: string): boolean {
  return code.replace(/r$/, '').endsWith('d');
}
