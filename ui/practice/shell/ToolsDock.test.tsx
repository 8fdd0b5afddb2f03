// @vitest-environment jsdom
// The dock's metronome follows whoever stops the metronome: the engine's status with the Core,
// the page's own metronome without it.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ToolsDock } from './ToolsDock';
import * as bridge from '../audio/bridge';
import { progressStore } from '../store/progressStore';
import { installFakeCore, removeFakeCore, type PostedCommand } from '../testing/fakeCore';

// Enough of an audio context for the page's own metronome to run.
class SilentContext {
  sampleRate = 48000;
  state = 'running';
  destination = {};
  get currentTime() {
    return Date.now() / 1000;
  }
  createGain() {
    return { connect: (next: unknown) => next, gain: { setValueAtTime() {}, exponentialRampToValueAtTime() {} } };
  }
  createOscillator() {
    return { connect: (next: unknown) => next, frequency: { value: 0 }, start() {}, stop() {} };
  }
}

let posted: PostedCommand[] | undefined;

beforeEach(() => {
  progressStore.resetStore();
  vi.stubGlobal('AudioContext', SilentContext);
});

afterEach(async () => {
  cleanup();
  await bridge.stopMetronome();
  removeFakeCore();
  posted = undefined;
});

const toggle = () => screen.getByRole('button', { name: /^(شغّل|أوقف)$/ });
const flush = () => act(async () => { await Promise.resolve(); });

async function startDock() {
  render(<ToolsDock />);
  fireEvent.click(screen.getByRole('button', { name: 'افتح الأدوات' }));
  fireEvent.click(toggle());
  await flush();
  expect(toggle().textContent).toBe('أوقف');
}

const stoppedElsewhere: Array<[string, () => void, () => Promise<void>]> = [
  ['the engine reports the metronome stopped', () => { posted = installFakeCore(); }, async () => {
    await act(async () => window.__ludaraDeliver?.([['audio://status',
      { listening: true, metronome: false, sampleRate: 0, deviceName: null, messageAr: null }]]));
  }],
  ['another screen stops the page\'s own metronome', () => undefined, async () => {
    await act(async () => { await bridge.stopMetronome(); });
  }],
];

describe('ToolsDock metronome', () => {
  it.each(stoppedElsewhere)('shows stopped when %s', async (_name, setUp, stopElsewhere) => {
    setUp();
    await startDock();
    await stopElsewhere();
    expect(toggle().textContent).toBe('شغّل');
    expect(document.querySelector('.beats')?.getAttribute('data-beat')).toBe('0');
    fireEvent.click(screen.getByRole('button', { name: 'أغلق' }));
    expect(screen.getByRole('button', { name: 'افتح الأدوات' }).className).not.toContain('pulsing');
  });

  it.each([
    ['with the Core', true],
    ['without the Core', false],
  ])('keeps running %s when the tempo changes, starting again at the new tempo', async (_name, core) => {
    if (core) posted = installFakeCore();
    await startDock();
    fireEvent.click(screen.getByRole('button', { name: '+' }));
    await flush();
    expect(toggle().textContent).toBe('أوقف');
    if (posted) {
      expect(posted.map((p) => [p.command, p.args.bpm])).toEqual([['start_metronome', 60], ['start_metronome', 64]]);
    }
    fireEvent.click(toggle());
    await flush();
    expect(toggle().textContent).toBe('شغّل');
    if (posted) expect(posted.at(-1)?.command).toBe('stop_metronome');
  });
});
