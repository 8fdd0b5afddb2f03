// The order statistics the hand measurements use. Each rule names its own: the upper median
// (never an average of two samples) for widths and lags, percentiles for resting speeds.
import { median } from '../../practice/grading/segmenter';

export { median };

const sorted = (values: readonly number[]): number[] => [...values].sort((a, b) => a - b);

/** The element at index floor(n / 2) of the sorted values; 0 for none. */
export function upperMedian(values: readonly number[]): number {
  return values.length === 0 ? 0 : sorted(values)[values.length >> 1];
}

/** The element at index min(n − 1, floor(n × p)) of the sorted values; 0 for none. */
export function percentile(values: readonly number[], p: number): number {
  return values.length === 0 ? 0 : sorted(values)[Math.min(values.length - 1, Math.floor(values.length * p))];
}
