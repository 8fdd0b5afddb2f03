import { afterEach, describe, expect, it, vi } from 'vitest';
import { bundledFacesLoaded } from './font';

type Outcome = 'loads' | 'fails' | 'never';

function face(outcome: Outcome): FontFace {
  const load = () =>
    outcome === 'loads' ? Promise.resolve() : outcome === 'fails' ? Promise.reject(new Error('bad face')) : new Promise(() => {});
  return { load } as unknown as FontFace;
}

describe('bundledFacesLoaded', () => {
  afterEach(() => vi.useRealTimers());

  // The first screen waits on this, so no face may hold it back for long, whatever becomes of it.
  it.each([
    { name: 'every face loads', faces: ['loads', 'loads'], settlesBeforeLimit: true },
    { name: 'no faces declared', faces: [], settlesBeforeLimit: true },
    { name: 'a face fails', faces: ['loads', 'fails'], settlesBeforeLimit: true },
    { name: 'a face never settles', faces: ['loads', 'never'], settlesBeforeLimit: false },
  ] as { name: string; faces: Outcome[]; settlesBeforeLimit: boolean }[])('$name', async ({ faces, settlesBeforeLimit }) => {
    vi.useFakeTimers();
    let settled = false;
    void bundledFacesLoaded(faces.map(face), 2000).then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(1999);
    expect(settled).toBe(settlesBeforeLimit);
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(true);
  });
});
