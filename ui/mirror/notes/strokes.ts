// The picking hand's strokes: peaks of the pick point's speed, well above the hand's resting
// speed, that carry the pick far enough to have crossed a string.
import { distance } from '../capture/geometry';
import { percentile } from './handStats';
import type { PickSample, Point } from '../types';

export interface Stroke {
  peakT: number;
  startT: number;
  endT: number;
  /** Palm widths per second. */
  peakSpeed: number;
  /** Net travel of the pick point from start to end, in palm widths. */
  netPalms: number;
}

const GAP_SPLIT_S = 0.2;
const MIN_SAMPLES = 5;
const SPEED_FLOOR_P = 0.1;
const MIN_THRESHOLD = 4;
const SPACING_S = 0.12;
const LEAST_TRAVEL = 0.25;

interface Interval {
  t: number;
  speed: number;
  from: Point;
  to: Point;
}

function splitAtGaps(picks: readonly PickSample[]): PickSample[][] {
  const segments: PickSample[][] = [[]];
  picks.forEach((sample, i) => {
    if (i > 0 && sample.t - picks[i - 1].t > GAP_SPLIT_S) segments.push([]);
    segments[segments.length - 1].push(sample);
  });
  return segments;
}

function intervals(picks: readonly PickSample[], palm: number): Interval[] {
  const out: Interval[] = [];
  for (let i = 1; i < picks.length; i++) {
    const a = picks[i - 1];
    const b = picks[i];
    const dt = b.t - a.t;
    if (dt > 1e-6) out.push({ t: (a.t + b.t) / 2, speed: distance(a.point, b.point) / dt / palm, from: a.point, to: b.point });
  }
  return out;
}

function strokeAt(iv: readonly Interval[], k: number, floor: number, palm: number): Stroke | null {
  const level = Math.max(1.5 * floor, 0.35 * iv[k].speed);
  let start = k;
  while (start >= 0 && iv[start].speed > level) start--;
  start = Math.max(start, 0);
  let end = k;
  while (end < iv.length && iv[end].speed > level) end++;
  // A peak whose motion has not died down by the end of the segment was cut off, not completed.
  if (end >= iv.length) return null;
  const netPalms = distance(iv[start].from, iv[end].to) / palm;
  if (netPalms < LEAST_TRAVEL) return null;
  return { peakT: iv[k].t, startT: iv[start].t, endT: iv[end].t, peakSpeed: iv[k].speed, netPalms };
}

function segmentStrokes(picks: readonly PickSample[], palm: number): Stroke[] {
  const iv = intervals(picks, palm);
  if (iv.length < MIN_SAMPLES) return [];
  const floor = percentile(iv.map((x) => x.speed), SPEED_FLOOR_P);
  const threshold = Math.max(MIN_THRESHOLD, 4 * floor);
  const found: Stroke[] = [];
  let lastPeak = Number.NEGATIVE_INFINITY;
  for (let k = 1; k < iv.length - 1; k++) {
    const s = iv[k].speed;
    if (s < threshold || s < iv[k - 1].speed || s < iv[k + 1].speed || iv[k].t - lastPeak < SPACING_S) continue;
    const stroke = strokeAt(iv, k, floor, palm);
    if (!stroke) continue;
    found.push(stroke);
    lastPeak = stroke.peakT;
  }
  return found;
}

/** The strokes of the pick samples, measured in palm widths `palm`; none for too few samples. */
export function findStrokes(picks: readonly PickSample[], palm: number): Stroke[] {
  if (picks.length < MIN_SAMPLES || palm <= 0) return [];
  const segments = splitAtGaps(picks);
  return segments.length > 1 ? segments.flatMap((segment) => findStrokes(segment, palm)) : segmentStrokes(picks, palm);
}
