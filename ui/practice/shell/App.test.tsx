// @vitest-environment jsdom
// The frame keeps the Core in step with the settings: all three at start, then only what changed.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { App } from './App';
import { progressStore } from '../store/progressStore';
import { installFakeCore, removeFakeCore, type PostedCommand } from '../testing/fakeCore';

let posted: PostedCommand[] = [];

beforeEach(() => {
  progressStore.resetStore();
  posted = installFakeCore();
});

afterEach(() => {
  cleanup();
  removeFakeCore();
  vi.restoreAllMocks();
});

describe('App', () => {
  it('sends the settings to the Core at start and on every change', () => {
    render(<App />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('رحلة التعلّم');
    expect(posted).toEqual([
      { command: 'set_reference_pitch', args: { hz: 440 } },
      { command: 'set_instrument', args: { minHz: 55, maxHz: 1200, onsetFloor: 40, onsetSensitivity: 1.6 } },
      { command: 'set_latency', args: { millis: 0 } },
    ]);
    posted.length = 0;
    act(() => progressStore.updateSettings({ instrumentId: 'violin' }));
    act(() => progressStore.updateSettings({ refA4: 443, digits: 'western' }));
    act(() => progressStore.updateSettings({ latencyMs: 18 }));
    act(() => progressStore.updateSettings({ reducedMotion: true }));
    expect(posted).toEqual([
      { command: 'set_instrument', args: { minHz: 170, maxHz: 3200, onsetFloor: 46, onsetSensitivity: 1.6 } },
      { command: 'set_reference_pitch', args: { hz: 443 } },
      { command: 'set_latency', args: { millis: 18 } },
    ]);
    expect(document.documentElement.classList.contains('reduced-motion')).toBe(true);
  });

  it('says in one line that saving failed, until a write succeeds again', () => {
    const setItem = Storage.prototype.setItem;
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
      if (value.length > 5_000) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      setItem.call(this, key, value);
    });
    render(<App />);
    const notice = () => screen.queryByRole('alert');
    expect(notice()).toBeNull();
    act(() => { progressStore.updateSettings({ inputDevice: 'x'.repeat(6_000) }); });
    expect(notice()?.textContent).toBe('تعذّر حفظ تقدّمك — مساحة الحفظ ممتلئة، فلم يُحفَظ آخر ما فعلته.');
    expect(progressStore.settings().inputDevice).toBeNull();
    act(() => { progressStore.updateSettings({ inputDevice: 'USB Mic' }); });
    expect(notice()).toBeNull();
    expect(JSON.parse(localStorage.getItem('ludara/v1')!).settings.inputDevice).toBe('USB Mic');
  });
});
