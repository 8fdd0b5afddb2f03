// @vitest-environment jsdom
// A microphone the Core lost (its device or sound server went away) turns the screen's listening
// off and says so under the start button, until listening starts again.
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { StartStopButton } from './ListeningParts';
import { useListening } from './listening';
import type { AudioStatus } from '../audio/bridge';
import { installFakeCore, removeFakeCore } from '../testing/fakeCore';

const LOST = 'انقطع الاتصال بجهاز الصوت — تحقّق من إعدادات الصوت';

function Listening() {
  const { listening, toggle } = useListening(null);
  return <StartStopButton listening={listening} onToggle={toggle} />;
}

const status = (listening: boolean, messageAr: string | null): AudioStatus =>
  ({ listening, metronome: false, sampleRate: listening ? 48000 : 0, deviceName: null, messageAr });
const deliver = (payload: AudioStatus) => act(async () => window.__ludaraDeliver?.([['audio://status', payload]]));
const button = () => screen.getByRole('button');
const starts = (posted: { command: string }[]) => posted.filter((p) => p.command === 'start_listening').length;

afterEach(() => {
  cleanup();
  removeFakeCore();
});

describe('listening through a lost microphone', () => {
  it.each([
    { name: 'the Core lost the microphone', report: status(false, LOST), stillOn: false, alert: LOST },
    { name: 'listening stopped without a word', report: status(false, null), stillOn: true, alert: null },
  ])('$name', async ({ report, stillOn, alert }) => {
    const posted = installFakeCore();
    render(<Listening />);
    await act(async () => { fireEvent.click(button()); });
    await deliver(status(true, null));
    expect(starts(posted)).toBe(1);

    await deliver(report);
    expect(button().getAttribute('aria-pressed')).toBe(String(stillOn));
    expect(screen.queryByRole('alert')?.textContent ?? null).toBe(alert);
    if (stillOn) return;

    // Pressed again once the sound is back: the microphone opens and the notice goes.
    await act(async () => { fireEvent.click(button()); });
    expect(starts(posted)).toBe(2);
    await deliver(status(true, null));
    expect(button().getAttribute('aria-pressed')).toBe('true');
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
