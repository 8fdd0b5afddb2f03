// The geometry of the pitch-curve drawing: which part of the take it shows, where a time and a
// quarter tone land, which rows get a name, and what the pointer reads.
// Exports: CurveFrame, CurveBand, CurveLayout, usableConfidence, curveLayout, xOf, yOf, timeOf,
// timeLabelStep, labelledSteps, rowTone, nearestFrame, curveReading.

import { fractionalIndexOf, stepsPerOctave } from '../../model/pitch';
import { defaultSpelling, solfegeWithAccidental } from '../../model/notes';

export interface CurveFrame {
  t: number;
  f0: number | null;
  conf: number;
}

/** A rectangle over a time span at a quarter tone: a written note, or a target with its verdict. */
export interface CurveBand {
  tStart: number;
  tEnd: number;
  qIndex: number;
  selected?: boolean;
  colour?: string;
}

export interface CurveLayout {
  width: number;
  height: number;
  t0: number;
  t1: number;
  qLow: number;
  qHigh: number;
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** Frames below this confidence are not drawn and cannot be pointed at. */
export const usableConfidence = 0.2;
const pitchMargin = 2;
const plotLeft = 44;
const plotRightGap = 6;
const plotTop = 6;
const plotBottomGap = 24;

export const isUsable = (frame: CurveFrame): frame is CurveFrame & { f0: number } =>
  frame.f0 !== null && frame.f0 > 0 && frame.conf >= usableConfidence;

/** The span drawn, or none when fewer than two frames can be drawn. Bands widen the pitch span. */
export function curveLayout(
  frames: readonly CurveFrame[], bands: readonly CurveBand[], refA4: number, width = 640, height = 220,
): CurveLayout | null {
  const usable = frames.filter(isUsable);
  if (usable.length < 2) return null;
  let qLow = Infinity;
  let qHigh = -Infinity;
  for (const frame of usable) {
    const x = fractionalIndexOf(frame.f0, refA4);
    qLow = Math.min(qLow, x);
    qHigh = Math.max(qHigh, x);
  }
  for (const band of bands) {
    qLow = Math.min(qLow, band.qIndex);
    qHigh = Math.max(qHigh, band.qIndex);
  }
  const times = [frames[0].t, frames[frames.length - 1].t, ...bands.flatMap((b) => [b.tStart, b.tEnd])];
  return {
    width, height,
    t0: Math.min(...times), t1: Math.max(...times, Math.min(...times) + 1e-3),
    qLow: Math.floor(qLow) - pitchMargin, qHigh: Math.ceil(qHigh) + pitchMargin,
    left: plotLeft, right: width - plotRightGap, top: plotTop, bottom: height - plotBottomGap,
  };
}

export const xOf = (layout: CurveLayout, t: number) =>
  layout.left + ((t - layout.t0) / (layout.t1 - layout.t0)) * (layout.right - layout.left);

export const yOf = (layout: CurveLayout, q: number) =>
  layout.bottom - ((q - layout.qLow) / (layout.qHigh - layout.qLow)) * (layout.bottom - layout.top);

export const timeOf = (layout: CurveLayout, x: number) =>
  layout.t0 + ((x - layout.left) / (layout.right - layout.left)) * (layout.t1 - layout.t0);

export function timeLabelStep(span: number): number {
  if (span <= 3) return 0.5;
  if (span <= 8) return 1;
  return 2;
}

const rowHeight = (layout: CurveLayout) => (layout.bottom - layout.top) / (layout.qHigh - layout.qLow);

/** The rows named at the left: every melody step, and others spaced by the row height, never next to a melody step. */
export function labelledSteps(layout: CurveLayout, melodySteps: ReadonlySet<number>): number[] {
  const height = rowHeight(layout);
  const every = height >= 14 ? 1 : height >= 7 ? 2 : 4;
  const steps: number[] = [];
  for (let q = layout.qLow; q <= layout.qHigh; q++) {
    if (melodySteps.has(q)) steps.push(q);
    else if (q % every === 0 && !melodySteps.has(q - 1) && !melodySteps.has(q + 1)) steps.push(q);
  }
  return steps;
}

/** How strongly a row's line is drawn. */
export function rowTone(q: number, melodySteps: ReadonlySet<number>): 'melody' | 'octave' | 'halfTone' | 'quarter' {
  if (melodySteps.has(q)) return 'melody';
  if (q % stepsPerOctave === 0) return 'octave';
  return q % 2 === 0 ? 'halfTone' : 'quarter';
}

export const stepName = (q: number) => solfegeWithAccidental(defaultSpelling(q));

/** The usable frame nearest in time, or none. */
export function nearestFrame(frames: readonly CurveFrame[], t: number): number | null {
  let best: number | null = null;
  frames.forEach((frame, i) => {
    if (!isUsable(frame)) return;
    if (best === null || Math.abs(frame.t - t) < Math.abs(frames[best].t - t)) best = i;
  });
  return best;
}

/** What the pointer reads at a frame: the nearest step's name, the cents from it, the frequency. */
export function curveReading(frame: CurveFrame & { f0: number }, refA4: number): { qIndex: number; name: string; cents: number; hz: number } {
  const x = fractionalIndexOf(frame.f0, refA4);
  const qIndex = Math.round(x);
  return { qIndex, name: stepName(qIndex), cents: Math.round((x - qIndex) * 50), hz: Math.round(frame.f0) };
}
