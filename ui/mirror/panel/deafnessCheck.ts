// The live deafness check's timing: once, a while after recording begins, never after it stops.
// Exports: DEAFNESS_CHECK_MS, useDeafnessCheck.
import { useEffect, useRef } from 'react';

export const DEAFNESS_CHECK_MS = 8000;

/**
 * Runs `deaf` once, `DEAFNESS_CHECK_MS` after `recording` turns on, and calls `onDeafness` when it
 * says so; both are read when the time comes, so they see the take as it stands then.
 */
export function useDeafnessCheck(recording: boolean, deaf: () => boolean, onDeafness: (() => void) | undefined): void {
  const latest = useRef({ deaf, onDeafness });
  latest.current = { deaf, onDeafness };
  useEffect(() => {
    if (!recording) return;
    const timer = setTimeout(() => {
      if (latest.current.deaf()) latest.current.onDeafness?.();
    }, DEAFNESS_CHECK_MS);
    return () => clearTimeout(timer);
  }, [recording]);
}
