// Hum smoothing: reads a wavering sung pitch curve again as a path through quarter-tone states,
// repairs the detector's octave slips, bridges breaths inside a note, merges wobbles, drops slides
// and sets each steady note's frames to its measured centre. It never rounds a note to a half tone.
// Exports: SmoothFrame, SmoothingParams, SmoothingReport, defaultSmoothingParams, smoothingKnobs,
// smoothFrames.

import { centsPerStep, fractionalIndexOf, frequencyOf, stepsPerOctave } from '../../model/pitch';
import { median } from '../grading/segmenter';

export interface SmoothFrame {
  t: number;
  f0: number | null;
  conf: number;
  rms?: number;
}

export interface SmoothingParams {
  /** Cost of moving to another pitch: how hard a note is held. */
  change: number;
  minSteadySeconds: number;
  breathSeconds: number;
  /** How quiet a gap must be, against its louder neighbour, to be a breath; 1 turns the test off. */
  breathQuiet: number;
  /** Quarter tones a note may slide from its first third to its last and still be one note. */
  driftMax: number;
}

export interface SmoothingReport {
  slides: number;
  octavesRepaired: number;
  breathsBridged: number;
  drifting: number;
  wobblesMerged: number;
  steadied: number;
  wobbleCents: number;
  steadyRuns: number;
  idle: boolean;
}

export const defaultSmoothingParams: Readonly<SmoothingParams> = {
  change: 2.2, minSteadySeconds: 0.06, breathSeconds: 0.13, breathQuiet: 0.6, driftMax: 1.2,
};

/** What the student may set, in the order the knobs are shown. */
export const smoothingKnobs: readonly { key: keyof SmoothingParams; min: number; max: number; step: number }[] = [
  { key: 'change', min: 0.4, max: 6, step: 0.2 },
  { key: 'minSteadySeconds', min: 0.03, max: 0.2, step: 0.01 },
  { key: 'breathSeconds', min: 0, max: 0.13, step: 0.01 },
  { key: 'breathQuiet', min: 0.2, max: 1, step: 0.05 },
  { key: 'driftMax', min: 0.4, max: 1.2, step: 0.1 },
];

// The detector's confidence trails the sound it describes by this many frames.
const confidenceLag = 2;
const voicedWeight = 0.3;
const stateMargin = 2;
const maxPitchStates = 220;
const jumpCostPerStep = 0.16;
const localJumpSpan = 8;
const silenceCost = 1.4;
const silenceOnVoiced = 3;
const pitchOnUnvoiced = 3;
const distanceCap = 4;
const blipLongest = 0.15;
const neighbourShortest = 0.08;
const octaveMatch = 1.5;
const wobblePieceLongest = 0.1;
const wobblePiecesLeast = 4;
const wobbleSpan = 4;
const wobbleCrossings = 3;
const steadyDeviation = 0.6;
const driftLeastFrames = 6;
const survivorLeastFrames = 3;

const idleReport: SmoothingReport = {
  slides: 0, octavesRepaired: 0, breathsBridged: 0, drifting: 0, wobblesMerged: 0,
  steadied: 0, wobbleCents: 0, steadyRuns: 0, idle: true,
};

interface Run {
  state: number;
  first: number;
  last: number;
}

/** The frames as the path search sees them. */
interface Reading {
  t: Float64Array;
  weight: Float64Array;
  voiced: Uint8Array;
  x: Float64Array;
}

function upperMedian(values: readonly number[]): number {
  if (values.length === 0) return 0;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

function readFrames(frames: readonly SmoothFrame[], refA4: number): Reading {
  const n = frames.length;
  const reading: Reading = { t: new Float64Array(n), weight: new Float64Array(n), voiced: new Uint8Array(n), x: new Float64Array(n) };
  frames.forEach((frame, i) => {
    reading.t[i] = frame.t;
    const weight = frames[Math.max(0, i - confidenceLag)].conf;
    reading.weight[i] = weight;
    const f0 = frame.f0 ?? 0;
    if (f0 > 0 && Number.isFinite(f0) && weight >= voicedWeight) {
      reading.voiced[i] = 1;
      reading.x[i] = fractionalIndexOf(f0, refA4);
    }
  });
  return reading;
}

/**
 * The cheapest path through the states, one state per frame. States 0..pitchStates-1 are the
 * quarter tones from `lowest` up; state `pitchStates` is silence. Each state tries, in this order,
 * a jump from the cheapest state, staying, its neighbours from the lowest up, and silence; only a
 * strictly cheaper candidate replaces the one held, so ties keep the earlier one.
 */
function cheapestPath(reading: Reading, lowest: number, pitchStates: number, change: number): Int32Array {
  const n = reading.t.length;
  const states = pitchStates + 1;
  const silent = pitchStates;
  let cost = new Float64Array(states);
  let next = new Float64Array(states);
  const from = new Int32Array(n * states);
  const nearby = new Int32Array(pitchStates);
  const farJump = change + jumpCostPerStep * localJumpSpan;
  const stepCost = Float64Array.from({ length: localJumpSpan + 1 }, (_, d) => change + jumpCostPerStep * d);
  for (let i = 1; i < n; i++) {
    let best = 0;
    let bestPitch = 0;
    for (let s = 1; s < states; s++) {
      if (cost[s] < cost[best]) best = s;
      if (s < silent && cost[s] < cost[bestPitch]) bestPitch = s;
    }
    const row = i * states;
    const jump = cost[best] + farJump;
    // A neighbour move costs at least stepCost[1]; from a state no cheaper than this it can never
    // undercut the jump every state already holds, so only the cheap states are tried as sources.
    const worthTrying = jump - stepCost[1];
    let nearbyCount = 0;
    for (let s = 0; s < silent; s++) {
      const stay = cost[s] < jump;
      next[s] = stay ? cost[s] : jump;
      from[row + s] = stay ? s : best;
      if (cost[s] < worthTrying) nearbyCount = pushState(nearby, nearbyCount, s);
    }
    for (let k = 0; k < nearbyCount; k++) {
      const q = nearby[k];
      const low = Math.max(0, q - localJumpSpan);
      const high = Math.min(silent - 1, q + localJumpSpan);
      for (let s = low; s <= high; s++) {
        const candidate = cost[q] + stepCost[s > q ? s - q : q - s];
        if (s !== q && candidate < next[s]) {
          next[s] = candidate;
          from[row + s] = q;
        }
      }
    }
    const voiced = reading.voiced[i] === 1;
    const weight = reading.weight[i];
    const x = reading.x[i] - lowest;
    const fromSilence = cost[silent] + silenceCost;
    for (let s = 0; s < silent; s++) {
      if (fromSilence < next[s]) {
        next[s] = fromSilence;
        from[row + s] = silent;
      }
      const distance = x - s;
      next[s] += voiced ? weight * Math.min(distance * distance, distanceCap) : pitchOnUnvoiced;
    }
    let value = jump;
    let source = best;
    if (cost[silent] < value) {
      value = cost[silent];
      source = silent;
    }
    if (cost[bestPitch] + silenceCost < value) {
      value = cost[bestPitch] + silenceCost;
      source = bestPitch;
    }
    next[silent] = value + (voiced ? silenceOnVoiced * weight : 0);
    from[row + silent] = source;
    [cost, next] = [next, cost];
  }
  let end = 0;
  for (let s = 1; s < states; s++) if (cost[s] < cost[end]) end = s;
  const path = new Int32Array(n);
  path[n - 1] = end;
  for (let i = n - 1; i > 0; i--) path[i - 1] = from[i * states + path[i]];
  return path;
}

function pushState(list: Int32Array, count: number, state: number): number {
  list[count] = state;
  return count + 1;
}

function runsOf(path: Int32Array): Run[] {
  const runs: Run[] = [];
  for (let i = 0; i < path.length; i++) {
    const last = runs[runs.length - 1];
    if (last && last.state === path[i]) last.last = i;
    else runs.push({ state: path[i], first: i, last: i });
  }
  return runs;
}

function paint(path: Int32Array, run: Run, state: number): void {
  path.fill(state, run.first, run.last + 1);
}

/** The pass's working set: the path, the frames' readings and what has been counted so far. */
interface Pass {
  path: Int32Array;
  reading: Reading;
  frames: SmoothFrame[];
  silent: number;
  report: SmoothingReport;
  /** First frames of the breaths bridged. */
  breaths: number[];
}

const seconds = (pass: Pass, run: Run) => pass.reading.t[run.last] - pass.reading.t[run.first];
const pitched = (pass: Pass, run: Run | undefined): boolean => !!run && run.state !== pass.silent;

/** How many times too high (positive) or too low (negative) a short run sits against its neighbours. */
function octaveSlip(steps: number): number {
  let slip = 0;
  for (const ratio of [2, 3, 4]) {
    const span = stepsPerOctave * Math.log2(ratio);
    if (Math.abs(steps + span) <= octaveMatch) slip = -ratio;
    if (Math.abs(steps - span) <= octaveMatch) slip = ratio;
  }
  return slip;
}

function repairOctaveBlips(pass: Pass): void {
  const runs = runsOf(pass.path);
  for (let j = 1; j + 1 < runs.length; j++) {
    const [before, run, after] = [runs[j - 1], runs[j], runs[j + 1]];
    if (!pitched(pass, before) || !pitched(pass, run) || !pitched(pass, after) || before.state !== after.state) continue;
    if (seconds(pass, run) > blipLongest || seconds(pass, before) < neighbourShortest || seconds(pass, after) < neighbourShortest) continue;
    const slip = octaveSlip(run.state - before.state);
    if (slip === 0) continue;
    const factor = slip > 0 ? 1 / slip : -slip;
    for (let i = run.first; i <= run.last; i++) {
      const f0 = pass.frames[i].f0;
      if (f0 === null || !(f0 > 0)) continue;
      pass.frames[i] = { ...pass.frames[i], f0: f0 * factor };
      if (pass.reading.voiced[i]) pass.reading.x[i] += stepsPerOctave * Math.log2(factor);
      pass.report.octavesRepaired += 1;
    }
    run.state = before.state;
    paint(pass.path, run, before.state);
  }
}

function medianRms(pass: Pass, run: Run): number {
  const values: number[] = [];
  for (let i = run.first; i <= run.last; i++) values.push(pass.frames[i].rms ?? 0);
  return upperMedian(values);
}

function isBreath(pass: Pass, gap: Run, before: Run, after: Run, params: SmoothingParams): boolean {
  if (seconds(pass, gap) > params.breathSeconds) return false;
  if (seconds(pass, before) < neighbourShortest || seconds(pass, after) < neighbourShortest) return false;
  if (params.breathQuiet >= 1) return true;
  const louder = Math.max(medianRms(pass, before), medianRms(pass, after));
  return !(louder > 0 && medianRms(pass, gap) > params.breathQuiet * louder);
}

function bridgeBreaths(pass: Pass, params: SmoothingParams): void {
  const runs = runsOf(pass.path);
  for (let j = 1; j + 1 < runs.length; j++) {
    const [before, gap, after] = [runs[j - 1], runs[j], runs[j + 1]];
    if (pitched(pass, gap) || !pitched(pass, before) || !pitched(pass, after) || before.state !== after.state) continue;
    if (!isBreath(pass, gap, before, after, params)) continue;
    paint(pass.path, gap, before.state);
    pass.breaths.push(gap.first);
  }
}

function mergeWobbles(pass: Pass): void {
  const runs = runsOf(pass.path);
  const isPiece = (run: Run | undefined): run is Run => !!run && pitched(pass, run) && seconds(pass, run) <= wobblePieceLongest;
  let j = 0;
  while (j < runs.length) {
    if (!isPiece(runs[j])) {
      j += 1;
      continue;
    }
    let low = runs[j].state;
    let high = low;
    let end = j + 1;
    while (isPiece(runs[end]) && Math.max(high, runs[end].state) - Math.min(low, runs[end].state) <= wobbleSpan) {
      low = Math.min(low, runs[end].state);
      high = Math.max(high, runs[end].state);
      end += 1;
    }
    if (end - j < wobblePiecesLeast) {
      j += 1;
      continue;
    }
    for (let k = j + 1; k < end; k++) paint(pass.path, runs[k], runs[j].state);
    pass.report.wobblesMerged += 1;
    j = end;
  }
}

function voicedPitches(pass: Pass, run: Run): number[] {
  const values: number[] = [];
  for (let i = run.first; i <= run.last; i++) if (pass.reading.voiced[i]) values.push(pass.reading.x[i]);
  return values;
}

function crossings(values: readonly number[], centre: number): number {
  let count = 0;
  let sign = 0;
  for (const value of values) {
    const side = Math.sign(value - centre);
    if (side === 0) continue;
    if (sign !== 0 && side !== sign) count += 1;
    sign = side;
  }
  return count;
}

/** A slide rather than a note: its end lies far from its start, or it moves one way without wobbling about a centre. */
function drifts(values: readonly number[], driftMax: number): boolean {
  if (values.length < driftLeastFrames) return false;
  const third = Math.floor(values.length / 3);
  if (Math.abs(median(values.slice(-third)) - median(values.slice(0, third))) > driftMax) return true;
  const centre = median(values);
  if (2 * median(values.map((x) => Math.abs(x - centre))) <= steadyDeviation) return false;
  return crossings(values, centre) < wobbleCrossings;
}

function dropRun(pass: Pass, run: Run): void {
  for (let i = run.first; i <= run.last; i++) {
    if (pass.reading.voiced[i]) pass.report.slides += 1;
    pass.frames[i] = { ...pass.frames[i], f0: null, conf: 0 };
  }
}

function steadyRun(pass: Pass, run: Run, values: readonly number[], refA4: number, gate: number | null, wobble: number[]): void {
  const centre = median(values);
  const f0 = frequencyOf(centre, refA4);
  const confidences: number[] = [];
  for (let i = run.first; i <= run.last; i++) {
    if (!pass.reading.voiced[i]) continue;
    wobble.push(Math.abs(pass.reading.x[i] - centre) * centsPerStep);
    confidences.push(pass.frames[i].conf);
  }
  const lift = upperMedian(confidences);
  const lifted = gate === null || lift >= gate;
  if (lifted) pass.report.breathsBridged += pass.breaths.filter((i) => i >= run.first && i <= run.last).length;
  for (let i = run.first; i <= run.last; i++) {
    const voiced = pass.reading.voiced[i] === 1;
    const conf = voiced ? (lifted ? Math.max(pass.frames[i].conf, lift) : pass.frames[i].conf) : lift;
    pass.frames[i] = { ...pass.frames[i], f0, conf };
  }
  pass.report.steadied += confidences.length;
  pass.report.steadyRuns += 1;
}

function settleRuns(pass: Pass, params: SmoothingParams, refA4: number, gate: number | null): void {
  const wobble: number[] = [];
  for (const run of runsOf(pass.path)) {
    const values = pitched(pass, run) ? voicedPitches(pass, run) : [];
    const drifting = pitched(pass, run) && drifts(values, params.driftMax);
    if (drifting) pass.report.drifting += 1;
    const survives = pitched(pass, run) && !drifting && seconds(pass, run) >= params.minSteadySeconds
      && run.last - run.first + 1 >= survivorLeastFrames && values.length > 0;
    if (survives) steadyRun(pass, run, values, refA4, gate, wobble);
    else dropRun(pass, run);
  }
  pass.report.wobbleCents = upperMedian(wobble);
}

/**
 * The smoothed frames and what was done to them. `gate` is the confidence the note segmenter
 * will ask for: a bridged breath counts only where the lifted confidence passes it.
 */
export function smoothFrames(
  frames: readonly SmoothFrame[], refA4: number, params: SmoothingParams, gate: number | null,
): { frames: SmoothFrame[]; report: SmoothingReport } {
  const unchanged = { frames: [...frames], report: { ...idleReport } };
  if (frames.length < 3) return unchanged;
  const reading = readFrames(frames, refA4);
  const pitches = Array.from(reading.x).filter((_, i) => reading.voiced[i]);
  if (pitches.length < 3) return unchanged;
  const lowest = Math.floor(pitches.reduce((a, b) => Math.min(a, b))) - stateMargin;
  const pitchStates = Math.ceil(pitches.reduce((a, b) => Math.max(a, b))) + stateMargin - lowest + 1;
  if (pitchStates > maxPitchStates) return unchanged;
  const pass: Pass = {
    path: cheapestPath(reading, lowest, pitchStates, params.change), reading, frames: [...frames],
    silent: pitchStates, report: { ...idleReport, idle: false }, breaths: [],
  };
  repairOctaveBlips(pass);
  bridgeBreaths(pass, params);
  mergeWobbles(pass);
  settleRuns(pass, params, refA4, gate);
  return { frames: pass.frames, report: pass.report };
}
