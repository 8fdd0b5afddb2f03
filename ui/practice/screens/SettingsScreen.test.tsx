// @vitest-environment jsdom
// The settings screen with a stand-in Core: the audio card's device list and latency calibration.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { SettingsScreen } from './SettingsScreen';
import { progressStore } from '../store/progressStore';
import { installFakeCore, removeFakeCore, type PostedCommand } from '../testing/fakeCore';

let posted: PostedCommand[] = [];

beforeEach(() => {
  progressStore.resetStore();
  posted = installFakeCore(({ command }) => (command === 'list_input_devices' ? ['USB Mic', 'Monitor of NullSink'] : null));
});

afterEach(() => {
  cleanup();
  removeFakeCore();
  vi.restoreAllMocks();
});

async function deliver(name: string, payload: unknown) {
  await act(async () => {
    window.__ludaraDeliver?.([[name, payload]]);
  });
}

describe('SettingsScreen with the Core', () => {
  it('lists input devices after the default and stores the choice', async () => {
    render(<SettingsScreen />);
    await screen.findByText('USB Mic');
    const select = screen.getByRole('combobox') as HTMLSelectElement;
    expect([...select.options].map((o) => o.text)).toEqual(['الافتراضي', 'USB Mic', 'Monitor of NullSink']);
    fireEvent.change(select, { target: { value: 'USB Mic' } });
    expect(progressStore.settings().inputDevice).toBe('USB Mic');
    fireEvent.change(select, { target: { value: '' } });
    expect(progressStore.settings().inputDevice).toBeNull();
  });

  it('calibrates latency with the microphone on for the measurement, keeping the old value when the click was not heard', async () => {
    progressStore.updateSettings({ latencyMs: 40, inputDevice: 'USB Mic' });
    render(<SettingsScreen />);
    await screen.findByText('USB Mic');
    const calibrate = async (latency: { millis: number; ok: boolean }) => {
      const from = posted.length;
      const sent = () => posted.slice(from).map((p) => p.command);
      fireEvent.click(screen.getByText('عايِر الآن'));
      expect((screen.getByText('لحظة…') as HTMLButtonElement).disabled).toBe(true);
      await vi.waitFor(() => expect(sent()).toEqual(['start_listening']));
      expect(window.__ludaraDeliver).toBeTypeOf('function');
      expect(posted[from].args).toEqual({ device: 'USB Mic' });
      await deliver('audio://status', { listening: true, metronome: false, sampleRate: 48000, deviceName: 'USB Mic', messageAr: null });
      await vi.waitFor(() => expect(sent()).toEqual(['start_listening', 'measure_latency']));
      await deliver('audio://latency', latency);
      await vi.waitFor(() => expect(sent()).toEqual(['start_listening', 'measure_latency', 'stop_listening']));
      await deliver('audio://status', { listening: false, metronome: false, sampleRate: 0, deviceName: null, messageAr: null });
    };
    await calibrate({ millis: 0, ok: false });
    expect(progressStore.settings().latencyMs).toBe(40);
    expect(screen.getByText(/لم أسمع النقرة/)).toBeTruthy();
    await calibrate({ millis: 23.6, ok: true });
    expect(progressStore.settings().latencyMs).toBe(24);
    expect(screen.queryByText(/لم أسمع النقرة/)).toBeNull();
    expect(screen.getByText('معايرة التأخير — ٢٤ مللي ثانية')).toBeTruthy();
  });
});

describe('SettingsScreen reset', () => {
  const resetButton = () => screen.getByRole('button', { name: 'امسح كل التقدّم' });

  it.each<[string, (dialog: HTMLElement) => void, boolean]>([
    ['Escape', (dialog) => fireEvent.keyDown(dialog, { key: 'Escape' }), false],
    ['the no button', () => fireEvent.click(screen.getByRole('button', { name: 'لا، أبقِ تقدّمي' })), false],
    ['the button that has the focus', () => fireEvent.click(document.activeElement!), false],
    ['the backdrop', (dialog) => fireEvent.click(dialog.parentElement!), false],
    ['the yes button', () => fireEvent.click(screen.getByRole('button', { name: 'نعم، امسح كل شيء' })), true],
  ])('asks in the page, in Arabic, and %s decides', (_name, answer, erased) => {
    const confirm = vi.spyOn(window, 'confirm');
    progressStore.updateSettings({ refA4: 450 });
    render(<SettingsScreen />);
    resetButton().focus();
    fireEvent.click(resetButton());
    const dialog = screen.getByRole('alertdialog', { name: 'سيُمسح كل تقدّمك. هل أنت متأكد؟' });
    expect(dialog.getAttribute('dir')).toBe('rtl');
    expect(dialog.contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(dialog, { key: 'Tab' });
    expect(dialog.contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(dialog, { key: 'Tab', shiftKey: true });
    expect(document.activeElement?.textContent).toBe('لا، أبقِ تقدّمي');
    answer(dialog);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(document.activeElement).toBe(resetButton());
    expect(progressStore.settings().refA4).toBe(erased ? 440 : 450);
    expect(confirm).not.toHaveBeenCalled();
  });
});

describe('SettingsScreen numerals card', () => {
  it('says that the boards number their dastāns in Latin digits whichever is chosen', () => {
    render(<SettingsScreen />);
    expect(document.querySelector('[data-card="digits"]')?.textContent)
      .toContain('أرقام الدساتين على الرسوم تبقى لاتينية، فهي كذلك في كتب العود');
  });
});

describe('SettingsScreen camera mirror card', () => {
  const card = () => document.querySelector('[data-card="mirror"]')!;

  it('stands fifth, after the numerals, with its privacy note', () => {
    render(<SettingsScreen />);
    const order = [...document.querySelectorAll('[data-card]')].map((el) => el.getAttribute('data-card'));
    expect(order.indexOf('mirror')).toBe(order.indexOf('digits') + 1);
    expect(card().textContent).toContain('الصورة تُعالَج على جهازك ولا تغادره أبداً');
  });

  it.each([
    { from: false, to: true, line: true },
    { from: true, to: false, line: false },
  ])('switching the mirror from $from to $to', ({ from, to, line }) => {
    progressStore.updateSettings({ mirror: from });
    render(<SettingsScreen />);
    fireEvent.click(screen.getByRole('switch', { name: 'شغّل الكاميرا' }));
    expect(progressStore.settings().mirror).toBe(to);
    expect(card().textContent?.includes('↩ ')).toBe(line);
  });
});
