// @vitest-environment jsdom
// The play-exercise screen driven by local audio events: the automatic finish, free play held
// back until the student counts it, the count-in that the live panel ignores but grading keeps.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emitLocal } from '../audio/bridge';
import type { PlayExercise as PlayExerciseRecord } from '../curriculum/types';
import { progressStore } from '../store/progressStore';
import { simulatedFrames } from '../audio/simulator';
import { PlayExercise } from './PlayExercise';

// The engraver needs a real browser; here the staff only shows what it was asked to colour.
vi.mock('../../model/views/StaffView', () => ({
  StaffView: (props: { verdicts?: unknown; activeIndex?: number | null }) => (
    <div data-testid="staff" data-verdicts={JSON.stringify(props.verdicts)} data-active={String(props.activeIndex)} />
  ),
}));

// jsdom lays nothing out, so it has nothing to scroll; the graded screen asks for it all the same.
Element.prototype.scrollIntoView = () => undefined;

const fourNotes: PlayExerciseRecord = { id: 'test-four', type: 'play', titleAr: 'أربع نغمات', notes: ['C4', 'D4', 'E4', 'F4'] };

/** Plays notes as the Core would report them, all at once. */
function play(notes: readonly number[], startAt = 0, centsOffsets?: readonly number[]) {
  act(() => {
    for (const { onset, ...frame } of simulatedFrames(notes, { startAt, centsOffsets })) {
      emitLocal('audio://pitch-frame', frame);
      if (onset) emitLocal('audio://onset', { t: frame.t, strength: 100 });
    }
  });
}

const wait = (ms: number) => act(() => new Promise<void>((resolve) => setTimeout(resolve, ms)));
const staff = () => screen.getByTestId('staff');

beforeEach(() => {
  progressStore.resetStore();
});
afterEach(cleanup);

describe('PlayExercise', () => {
  it('finishes by itself once every note is in, reports the score and stores the attempt', async () => {
    const onScored = vi.fn();
    render(<PlayExercise exercise={fourNotes} onScored={onScored} />);
    fireEvent.click(screen.getByText('🎙 ابدأ'));
    play([120, 124, 128, 130], 0, [2, -20, 3, 4]);
    await wait(250);
    expect(JSON.parse(staff().dataset.verdicts as string)).toEqual(['ممتاز', 'جيد', 'ممتاز', 'ممتاز']);
    expect(screen.queryByText('انتهى — أحسنت')).not.toBeNull();
    await wait(1700);
    expect(screen.getByText('أحسنت — اجتزت تمرين «أربع نغمات» بنتيجة ٩٣٪')).toBeTruthy();
    expect(onScored).toHaveBeenCalledWith(93);
    expect(progressStore.attemptsFor('test-four').map((a) => a.score)).toEqual([93]);
    expect(screen.getByText('🎙 أعد المحاولة')).toBeTruthy();
  });

  it('finishes by itself when the onset detector finds an attack inside the last note', async () => {
    render(<PlayExercise exercise={fourNotes} />);
    fireEvent.click(screen.getByText('🎙 ابدأ'));
    const frames = simulatedFrames([120, 124, 128, 130]);
    // Two thirds into the last note: the tracker takes the note there, and the rest of it rings on.
    const inside = frames[frames.length - 25].t;
    act(() => {
      for (const { onset, ...frame } of frames) {
        emitLocal('audio://pitch-frame', frame);
        if (onset || frame.t === inside) emitLocal('audio://onset', { t: frame.t, strength: 100 });
      }
    });
    await wait(250);
    expect(screen.queryByText('انتهى — أحسنت')).not.toBeNull();
    await wait(1700);
    expect(progressStore.attemptsFor('test-four').map((a) => a.score)).toEqual([100]);
  });

  it('holds free play back until the student counts it', async () => {
    const onScored = vi.fn();
    render(<PlayExercise exercise={fourNotes} onScored={onScored} />);
    fireEvent.click(screen.getByText('🎙 ابدأ'));
    play([120, 140, 143, 146, 149, 152, 155, 158, 161, 164, 167, 170]);
    fireEvent.click(screen.getByText('■ إيقاف'));
    expect(screen.getByText(/سمعتُ عزفاً، لكن لم أتبيّن فيه هذا التمرين/)).toBeTruthy();
    expect(onScored).not.toHaveBeenCalled();
    expect(progressStore.attemptsFor('test-four')).toEqual([]);
    fireEvent.click(screen.getByText('بل كانت محاولة — احسبها'));
    expect(progressStore.attemptsFor('test-four')).toHaveLength(1);
    expect(screen.queryByText('بل كانت محاولة — احسبها')).toBeNull();
  });

  it('says it heard nothing when only quiet frames came', () => {
    render(<PlayExercise exercise={fourNotes} />);
    fireEvent.click(screen.getByText('🎙 ابدأ'));
    act(() => emitLocal('audio://pitch-frame', { t: 0.1, f0: 262, conf: 0.4, rms: 0.01 }));
    fireEvent.click(screen.getByText('■ إيقاف'));
    expect(screen.getByRole('status').textContent).toMatch(/^لم أسمع شيئاً في هذه المحاولة/);
    expect(progressStore.attemptsFor('test-four')).toEqual([]);
  });

  it('ignores the count-in live but grades what it captured, timed from the first tick', async () => {
    const timed: PlayExerciseRecord = { ...fourNotes, id: 'test-timed', metronome: { bpm: 120, beatsPerNote: 1 } };
    render(<PlayExercise exercise={timed} />);
    fireEvent.click(screen.getByText('🎙 ابدأ'));
    expect(screen.getByText('عدّة الدخول')).toBeTruthy();
    act(() => emitLocal('audio://metronome-tick', { t: 10, beat: 1, bar: 1, countIn: true }));
    // Played early, during the count-in: no live mark, but the capture keeps the notes.
    play([120, 124], 10.5);
    await wait(200);
    expect(JSON.parse(staff().dataset.verdicts as string)).toEqual([null, null, null, null]);
    act(() => emitLocal('audio://metronome-tick', { t: 14, beat: 1, bar: 1, countIn: false }));
    expect(screen.queryByText('عدّة الدخول')).toBeNull();
    // Due at 14, 14.5, 15 and 15.5 s; the second simulated note starts 65 hops after the first.
    play([128, 130], 15);
    fireEvent.click(screen.getByText('■ إيقاف'));
    const rows = screen.getAllByRole('listitem').map((row) => row.textContent);
    expect(rows[0]).toContain('استعجلت على الضربة — كنت متقدّماً ٣٥٠٠ جزءاً من الثانية');
    expect(rows[2]).toContain('مضبوطة تماماً');
    expect(rows[2]).not.toContain('الضربة');
    expect(rows[3]).toContain('تأخّرت عن الضربة ١٩٥ جزءاً من الثانية');
  });

  it('grades a demonstration under the 440 Hz the simulator plays at, whatever the setting', async () => {
    progressStore.updateSettings({ refA4: 455 });
    const twoNotes: PlayExerciseRecord = { ...fourNotes, id: 'test-two', notes: ['C4', 'D4'] };
    render(<PlayExercise exercise={twoNotes} />);
    fireEvent.click(screen.getByText('جرّب بدون عود — عزف نظيف'));
    await wait(2000);
    expect(screen.getByText('ممتاز! أنجزت «أربع نغمات» بلا خطأ واحد ✓')).toBeTruthy();
    expect(progressStore.attemptsFor('test-two').map((a) => a.score)).toEqual([100]);
  });

  it('counts the better of two tries and says which', () => {
    const onScored = vi.fn();
    render(<PlayExercise exercise={fourNotes} onScored={onScored} />);
    fireEvent.click(screen.getByText('🎙 ابدأ'));
    play([120, 124], 0, [20, 20]);
    play([120, 124, 128, 130], 4.5);
    fireEvent.click(screen.getByText('■ إيقاف'));
    expect(screen.getByText('نتيجتك من المحاولة ٢ من ٢ — أفضل ما عزفت')).toBeTruthy();
    expect(onScored).toHaveBeenCalledWith(100);
    expect(progressStore.attemptsFor('test-four').map((a) => a.score)).toEqual([100]);
  });

  it.each([
    { mirror: false, panel: false },
    // The camera was never switched on: the mirror's notes say it saw nothing, and the take counts.
    { mirror: true, panel: true },
  ])('grades and stores a take with the mirror setting $mirror', ({ mirror, panel }) => {
    progressStore.updateSettings({ mirror });
    render(<PlayExercise exercise={fourNotes} />);
    fireEvent.click(screen.getByText('🎙 ابدأ'));
    expect(document.querySelector('.play-stage')?.getAttribute('data-mirror')).toBe(mirror ? 'side' : 'off');
    play([120, 124, 128, 130]);
    fireEvent.click(screen.getByText('■ إيقاف'));
    expect(progressStore.attemptsFor('test-four').map((a) => a.score)).toEqual([100]);
    expect(document.querySelector('.mirror-panel[data-mirror="idle"]') !== null).toBe(panel);
  });
});
