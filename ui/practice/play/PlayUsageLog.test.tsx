// @vitest-environment jsdom
// The development usage log's record of a graded take: at once without the mirror; with the
// mirror on, only once its findings are known, carrying them and what the camera collected.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emitLocal } from '../audio/bridge';
import { simulatedFrames } from '../audio/simulator';
import type { PlayExercise as PlayExerciseRecord } from '../curriculum/types';
import { progressStore } from '../store/progressStore';
import { PlayExercise } from './PlayExercise';

vi.mock('../../model/views/StaffView', () => ({ StaffView: () => <div /> }));
Element.prototype.scrollIntoView = () => undefined;

const logged = vi.hoisted(() => [] as Array<Record<string, unknown>>);
vi.mock('../store/usageLog', async (original) => ({
  ...(await original<typeof import('../store/usageLog')>()),
  usageLogRunning: () => true,
  recordTake: (payload: Record<string, unknown>) => logged.push(payload),
}));

const exercise: PlayExerciseRecord = { id: 'test-four', type: 'play', titleAr: 'أربع نغمات', notes: ['C4', 'D4', 'E4', 'F4'] };

beforeEach(() => {
  progressStore.resetStore();
  logged.length = 0;
});
afterEach(cleanup);

describe('a graded take in the usage log', () => {
  it.each([
    { mirror: false, findings: undefined },
    { mirror: true, findings: { attempted: false, usable: false } },
  ])('mirror $mirror', ({ mirror, findings }) => {
    progressStore.updateSettings({ mirror });
    render(<PlayExercise exercise={exercise} />);
    fireEvent.click(screen.getByText('🎙 ابدأ'));
    act(() => {
      for (const { onset, ...frame } of simulatedFrames([120, 124, 128, 130])) {
        emitLocal('audio://pitch-frame', frame);
        if (onset) emitLocal('audio://onset', { t: frame.t, strength: 100 });
      }
    });
    fireEvent.click(screen.getByText('■ إيقاف'));
    expect(logged).toHaveLength(1);
    const [take] = logged;
    expect(take.exerciseId).toBe('test-four');
    if (!findings) {
      expect(take).not.toHaveProperty('mirror');
      return;
    }
    expect(take.mirror).toMatchObject({ ...findings, capture: { strokes: [], fretting: [], usableFrames: { good: 0, total: 0 }, neckSeen: false } });
  });
});
