// The room view's clocks: polling the service twice a second, the shared countdown, the note
// being played now, and the default microphone while no exercise runs.
import { useEffect, useRef, useState } from 'react';
import { nearestStep } from '../model/pitch';
import { listen, startListening, stopListening } from '../practice/audio/bridge';
import { callWithAccount } from './accountStore';
import { readRoom, remainingSeconds, type Room } from './rooms';
import type { ServiceResult } from './service';

export const pollMillis = 500;
const countdownMillis = 100;

export interface Reading {
  qIndex: number;
  cents: number;
}

/** The latest pitch frame as a note and whole cents; cleared by a frame without a pitch. */
export function useReading(refA4: number) {
  const reading = useRef<Reading | null>(null);
  useEffect(() => listen('audio://pitch-frame', (frame) => {
    if (frame.f0 === null || !(frame.f0 > 0)) {
      reading.current = null;
      return;
    }
    const step = nearestStep(frame.f0, refA4);
    reading.current = { qIndex: step.qIndex, cents: Math.round(step.centsOffset) };
  }), [refA4]);
  return reading;
}

/** Polls without waiting for answers; each answer is applied as it arrives, none after the view is gone. */
export function useRoomPolling(code: string, reading: { current: Reading | null },
  onRoom: (room: Room) => void, onFailure: (result: ServiceResult) => void) {
  const handlers = useRef({ onRoom, onFailure });
  handlers.current = { onRoom, onFailure };
  useEffect(() => {
    let live = true;
    const id = setInterval(() => {
      const now = reading.current;
      callWithAccount('room_poll', { code, qIndex: now?.qIndex ?? null, cents: now?.cents ?? null }).then((result) => {
        if (!live) return;
        const room = result.ok ? readRoom(result.value) : undefined;
        if (room) handlers.current.onRoom(room);
        else if (!result.ok) handlers.current.onFailure(result);
      });
    }, pollMillis);
    return () => {
      live = false;
      clearInterval(id);
    };
  }, [code, reading]);
}

/** Seconds left on the shared countdown (undefined without one) and whether it has reached 0. */
// The offset is read through a ref: each poll refines it, and that must not restart the countdown.
export function useCountdown(startsAt: string | undefined, offsetMillis: { current: number }, onStarted: () => void) {
  const [left, setLeft] = useState<number | undefined>(undefined);
  const [started, setStarted] = useState(false);
  const startedRef = useRef(onStarted);
  startedRef.current = onStarted;
  useEffect(() => {
    setStarted(false);
    let fired = false;
    const tick = () => {
      const remaining = remainingSeconds(startsAt, offsetMillis.current, Date.now());
      setLeft(remaining);
      if (remaining === 0 && !fired) {
        fired = true;
        setStarted(true);
        startedRef.current();
      }
    };
    tick();
    const id = setInterval(tick, countdownMillis);
    return () => clearInterval(id);
  }, [startsAt, offsetMillis]);
  return { left, started };
}

/** Listens on the system's default input, not the device of the settings, while `on` holds. */
export function useDefaultMicrophone(on: boolean) {
  useEffect(() => {
    if (!on) return;
    startListening(null).catch(() => undefined);
    return () => {
      stopListening().catch(() => undefined);
    };
  }, [on]);
}
