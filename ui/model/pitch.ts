// The quarter-tone pitch scale shared by every screen.
// Exports: stepsPerOctave, centsPerStep, a4Index, defaultRefA4, refA4Min, refA4Max,
// halfTone, threeQuarterTone, wholeTone, frequencyOf, fractionalIndexOf, nearestStep,
// centsFrom, octaveOf, pitchClassOf, NearestStep.

export const stepsPerOctave = 24;
export const centsPerStep = 50;
export const a4Index = 138;
export const defaultRefA4 = 440;
export const refA4Min = 415;
export const refA4Max = 465;

export const halfTone = 2;
export const threeQuarterTone = 3;
export const wholeTone = 4;

export interface NearestStep {
  qIndex: number;
  centsOffset: number;
}

export function frequencyOf(qIndex: number, refA4 = defaultRefA4): number {
  return refA4 * 2 ** ((qIndex - a4Index) / stepsPerOctave);
}

export function fractionalIndexOf(hz: number, refA4 = defaultRefA4): number {
  return a4Index + stepsPerOctave * Math.log2(hz / refA4);
}

// log2 leaves a few ulps of error: a frequency meant to sit exactly half-way between two
// steps must still be named by the upper one, so the index is snapped before rounding.
const snapDigits = 1e9;

export function nearestStep(hz: number, refA4 = defaultRefA4): NearestStep {
  const exact = fractionalIndexOf(hz, refA4);
  const snapped = Math.round(exact * snapDigits) / snapDigits;
  const qIndex = Math.floor(snapped + 0.5);
  return { qIndex, centsOffset: (snapped - qIndex) * centsPerStep };
}

export function centsFrom(hz: number, target: number, refA4 = defaultRefA4): number {
  return (fractionalIndexOf(hz, refA4) - target) * centsPerStep;
}

export function octaveOf(qIndex: number): number {
  return Math.floor(qIndex / stepsPerOctave) - 1;
}

export function pitchClassOf(qIndex: number): number {
  return ((qIndex % stepsPerOctave) + stepsPerOctave) % stepsPerOctave;
}
