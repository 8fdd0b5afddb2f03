// @vitest-environment jsdom
// What a graded take hands to the telemetry channel: the counter event, and the contribute button
// that only the "contribute" tier of an account with the telemetry grant sees, sending the take's
// frames and onsets rounded as the channel promises.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emitLocal } from '../audio/bridge';
import type { PlayExercise as PlayExerciseRecord } from '../curriculum/types';
import { progressStore } from '../store/progressStore';
import { simulatedFrames } from '../audio/simulator';
import { tierKey } from '../../community/telemetry';
import { telemetry } from '../../community/telemetryChannel';
import { PlayExercise } from './PlayExercise';

vi.mock('../../model/views/StaffView', () => ({ StaffView: () => <div /> }));
Element.prototype.scrollIntoView = () => undefined;

// The account and the service are the channel's edges: who holds the grant, and what was sent.
const account = vi.hoisted(() => ({ telemetryToken: undefined as string | undefined }));
vi.mock('../../community/accountStore', () => ({
  tokenForGrant: (grant: string) => (grant === 'telemetry' ? account.telemetryToken : undefined),
  noteRefusal: () => undefined,
}));
const sent = vi.hoisted(() => [] as Array<{ command: string; args: Record<string, unknown> }>);
vi.mock('../../community/service', () => ({
  callService: async (command: string, args: Record<string, unknown>) => {
    sent.push({ command, args });
    return { ok: true, value: {} };
  },
}));

const exercise: PlayExerciseRecord = { id: 'test-four', type: 'play', titleAr: 'أربع نغمات', notes: ['C4', 'D4', 'E4', 'F4'] };
const offer = 'ساهم بقياسات هذه المحاولة';

/** One take played in full and stopped by hand; each frame's pitch is off the grid by a fraction. */
function gradedTake() {
  render(<PlayExercise exercise={exercise} />);
  fireEvent.click(screen.getByText('🎙 ابدأ'));
  act(() => {
    for (const { onset, ...frame } of simulatedFrames([120, 124, 128, 130])) {
      emitLocal('audio://pitch-frame', { ...frame, t: frame.t + 0.000_04, conf: 0.912_34 });
      if (onset) emitLocal('audio://onset', { t: frame.t, strength: 100 });
    }
  });
  fireEvent.click(screen.getByText('■ إيقاف'));
}

beforeEach(() => {
  progressStore.resetStore();
  localStorage.clear();
  telemetry.setTier('off');
  sent.length = 0;
});
afterEach(cleanup);

describe('a graded take and the telemetry channel', () => {
  it.each([
    { tier: 'off', token: 'tok', queued: 0, button: false },
    { tier: 'counters', token: undefined, queued: 0, button: false },
    { tier: 'contribute', token: undefined, queued: 0, button: false },
    { tier: 'counters', token: 'tok', queued: 1, button: false },
    { tier: 'contribute', token: 'tok', queued: 1, button: true },
  ] as const)('tier $tier with token $token: $queued counter events, button $button', ({ tier, token, queued, button }) => {
    account.telemetryToken = token;
    if (tier !== 'off') localStorage.setItem(tierKey, tier);
    gradedTake();
    expect(telemetry.queued()).toHaveLength(queued);
    expect(screen.queryByText(offer) !== null).toBe(button);
  });

  it('queues the graded event with the take score and sends the rounded take when the student contributes', async () => {
    account.telemetryToken = 'tok';
    localStorage.setItem(tierKey, 'contribute');
    gradedTake();
    const event = telemetry.queued().at(-1);
    expect(event).toMatchObject({ kind: 'exercise.graded', exerciseId: 'test-four', instrumentId: progressStore.settings().instrumentId, appVersion: '0.3.0' });
    const score = event?.score;
    expect(screen.getByText(`${score}`.replace(/\d/g, (d) => '٠١٢٣٤٥٦٧٨٩'[Number(d)]) + '٪')).toBeTruthy();

    await act(async () => fireEvent.click(screen.getByText(offer)));
    expect(screen.getByText('✓ أُرسلت قياسات هذه المحاولة. شكراً.')).toBeTruthy();
    expect(sent).toHaveLength(1);
    const { token, payload } = sent[0].args as { token: string; payload: { what: string; take: Record<string, unknown> } };
    expect(token).toBe('tok');
    expect(payload.what).toBe('take');
    const take = payload.take as { frames: Array<{ t: number; f0: number | null; conf: number }>; onsets: unknown[]; score: number; exerciseId: string };
    expect(take).toMatchObject({ exerciseId: 'test-four', score });
    expect(take.onsets).toHaveLength(4);
    const played = simulatedFrames([120, 124, 128, 130]);
    expect(take.frames).toHaveLength(played.length);
    for (const frame of take.frames) {
      expect(frame.conf).toBe(0.912);
      expect(Number(frame.t.toFixed(4))).toBe(frame.t);
      if (frame.f0 !== null) expect(Number(frame.f0.toFixed(2))).toBe(frame.f0);
      expect(Object.keys(frame).sort()).toEqual(['conf', 'f0', 't']);
    }
  });
});
