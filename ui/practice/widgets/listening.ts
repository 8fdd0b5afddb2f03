// Listening for the screens that only read the pitch: the microphone runs while the student
// wants it, follows the device setting, and stops when the screen closes.
// Exports: useListening, useLiveFrame.

import { useEffect, useState } from 'react';
import type { PitchFrame } from '../audio/audioEvents';
import { startListening, stopListening } from '../audio/bridge';
import { useLatestPitchFrame } from '../audio/screenListeners';

// Without the Core the bridge reports through its status event; a failing Core call has its own.
const ignore = () => undefined;

export function useListening(device: string | null): { listening: boolean; setListening: (on: boolean) => void; toggle: () => void } {
  const [listening, setListening] = useState(false);
  useEffect(() => {
    if (!listening) return;
    startListening(device).catch(ignore);
    return () => {
      stopListening().catch(ignore);
    };
  }, [listening, device]);
  return { listening, setListening, toggle: () => setListening((on) => !on) };
}

/**
 * The latest pitch frame while listening, redrawn at most once per display frame however fast
 * the frames arrive; nothing while stopped.
 */
export function useLiveFrame(listening: boolean): PitchFrame | undefined {
  const latest = useLatestPitchFrame();
  const [frame, setFrame] = useState<PitchFrame | undefined>(undefined);
  useEffect(() => {
    if (!listening) return;
    // A frame left over from an earlier listening is not shown again.
    const before = latest();
    let id = requestAnimationFrame(function poll() {
      const current = latest();
      if (current !== before) setFrame(current);
      id = requestAnimationFrame(poll);
    });
    return () => {
      cancelAnimationFrame(id);
      setFrame(undefined);
    };
    // `latest` reads a ref and is recreated on every render; the loop only depends on listening.
  }, [listening]);
  return listening ? frame : undefined;
}
