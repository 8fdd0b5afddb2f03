// Listening for the screens that only read the pitch: the microphone runs while the student
// wants it, follows the device setting, and stops when the screen closes.
// Exports: useListening, useListeningLoss, useLiveFrame.

import { useEffect, useRef, useState } from 'react';
import type { PitchFrame } from '../audio/audioEvents';
import { hasCore, listen, startListening, stopListening } from '../audio/bridge';
import { SteadyReading } from './steadyReading';

// Without the Core the bridge reports through its status event; a failing Core call has its own.
const ignore = () => undefined;

/**
 * What the Core said when it lost the microphone (its device or sound server went away), until
 * listening starts again; null otherwise. Without the Core the bridge's own notices are shown by
 * the screens, so only the Core's word counts here.
 */
export function useListeningLoss(): string | null {
  const [lost, setLost] = useState<string | null>(null);
  useEffect(() => listen('audio://status', (status) => {
    if (status.listening) setLost(null);
    else if (status.messageAr && hasCore()) setLost(status.messageAr);
  }), []);
  return lost;
}

export function useListening(device: string | null): { listening: boolean; setListening: (on: boolean) => void; toggle: () => void } {
  const [listening, setListening] = useState(false);
  // A lost microphone is no longer listening: the button offers to start again.
  const lost = useListeningLoss();
  useEffect(() => {
    if (lost) setListening(false);
  }, [lost]);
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
 * The frame to show while listening (held through short gaps, see SteadyReading), redrawn at
 * most once per display frame however fast the frames arrive; nothing while stopped.
 */
export function useLiveFrame(listening: boolean, refA4: number): PitchFrame | undefined {
  const shown = useRef<PitchFrame | undefined>(undefined);
  const [frame, setFrame] = useState<PitchFrame | undefined>(undefined);
  useEffect(() => {
    if (!listening) return;
    // Each listening starts afresh: a frame left over from an earlier one is not shown again.
    const steady = new SteadyReading(refA4);
    shown.current = undefined;
    const stop = listen('audio://pitch-frame', (next) => { shown.current = steady.push(next); });
    let id = requestAnimationFrame(function poll() {
      setFrame(shown.current);
      id = requestAnimationFrame(poll);
    });
    return () => {
      stop();
      cancelAnimationFrame(id);
      setFrame(undefined);
    };
  }, [listening, refA4]);
  return listening ? frame : undefined;
}
