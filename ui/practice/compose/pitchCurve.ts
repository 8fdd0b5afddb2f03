// The geometry of the pitch-curve drawing: which part of the take it shows, where a time and a
// quarter tone land, which rows get a name, and what the pointer reads.
// Exports: CurveFrame, CurveBand, CurveLayout, usableConfidence, curveLayout, withLabelRoom, xOf, yOf,
// timeOf, timeLabelStep, timeLabels, labelledSteps, rowTone, nearestFrame, curveReading.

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
// A stray frame at an attack can lie an octave or two away; the span follows where the pitch
// mostly was, and such a frame runs off the plot instead of squeezing the tune into a corner.
const lowPercentile = 0.02;
const highPercentile = 0.98;
/** Row names closer than this (px) would print over each other. */
const labelSpacing = 12;
const labelGap = 6;

export const isUsable = (frame: CurveFrame): frame is CurveFrame & { f0: number } =>
  frame.f0 !== null && frame.f0 > 0 && frame.conf >= usableConfidence;

/** The span drawn, or none when fewer than two frames can be drawn. Bands widen the pitch span. */
export function curveLayout(
  frames: readonly CurveFrame[], bands: readonly CurveBand[], refA4: number, width = 640, height = 220,
): CurveLayout | null {
  const usable = frames.filter(isUsable);
  if (usable.length < 2) return null;
  const pitches = usable.map((frame) => fractionalIndexOf(frame.f0, refA4)).sort((a, b) => a - b);
  const at = (fraction: number) => pitches[Math.round(fraction * (pitches.length - 1))];
  let qLow = at(lowPercentile);
  let qHigh = at(highPercentile);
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

/** The layout with its plot moved right far enough for the widest row name, measured in px. */
export function withLabelRoom(layout: CurveLayout, widestLabel: number): CurveLayout {
  return { ...layout, left: Math.max(plotLeft, Math.ceil(widestLabel) + labelGap) };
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

/**
 * The times labelled under the plot, counted from the start of the drawn span (the take's own
 * time, not the engine clock's), with the position each label stands at.
 */
export function timeLabels(layout: CurveLayout): { t: number; seconds: number }[] {
  const span = layout.t1 - layout.t0;
  const step = timeLabelStep(span);
  const labels: { t: number; seconds: number }[] = [];
  for (let k = 0; k * step <= span + 1e-9; k++) labels.push({ t: layout.t0 + k * step, seconds: Math.round(k * step * 10) / 10 });
  return labels;
}

const rowHeight = (layout: CurveLayout) => (layout.bottom - layout.top) / (layout.qHigh - layout.qLow);

/**
 * The rows named at the left: the melody's steps first, then others spaced by the row height,
 * each kept only when it stands clear of every name already kept, so no two names overlap.
 */
export function labelledSteps(layout: CurveLayout, melodySteps: ReadonlySet<number>): number[] {
  const height = rowHeight(layout);
  const every = height >= 14 ? 1 : height >= 7 ? 2 : 4;
  const clearance = Math.ceil(labelSpacing / height);
  const kept: number[] = [];
  const keep = (q: number) => {
    if (kept.every((k) => Math.abs(k - q) >= clearance)) kept.push(q);
  };
  const rows = Array.from({ length: layout.qHigh - layout.qLow + 1 }, (_, i) => layout.qLow + i);
  rows.filter((q) => melodySteps.has(q)).forEach(keep);
  rows.filter((q) => q % every === 0 && !melodySteps.has(q) && !melodySteps.has(q - 1) && !melodySteps.has(q + 1)).forEach(keep);
  return kept.sort((a, b) => a - b);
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
