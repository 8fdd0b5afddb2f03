// Guessing a tempo from when the notes start.
// Exports: estimateTempo.

import { median } from '../grading/segmenter';

const shortestInterval = 0.12;
const longestInterval = 2;
// Beyond this spread (median deviation over the median) the playing has no steady beat.
const irregular = 0.25;
const slowestBeat = 1.5;
const fastestBeat = 0.3;
const lowestBpm = 40;
const highestBpm = 200;

/** A tempo in beats per minute, rounded to an even number, or none when the starts show no beat. */
export function estimateTempo(notes: readonly { tStart: number }[]): number | null {
  if (notes.length < 4) return null;
  const intervals: number[] = [];
  for (let i = 1; i < notes.length; i++) {
    const interval = notes[i].tStart - notes[i - 1].tStart;
    if (interval >= shortestInterval && interval <= longestInterval) intervals.push(interval);
  }
  if (intervals.length < 3) return null;
  let beat = median(intervals);
  if (median(intervals.map((interval) => Math.abs(interval - beat))) / beat > irregular) return null;
  while (beat > slowestBeat) beat /= 2;
  while (beat < fastestBeat) beat *= 2;
  const bpm = 2 * Math.round(60 / beat / 2);
  return Math.min(highestBpm, Math.max(lowestBpm, bpm));
}
