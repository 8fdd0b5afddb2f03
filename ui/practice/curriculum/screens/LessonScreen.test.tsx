// @vitest-environment jsdom
// The lesson screen's status changes and card steps, on a lesson of concept cards only.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { progressStore } from '../../store/progressStore';
import { LessonScreen } from './LessonScreen';
import { JourneyScreen } from './JourneyScreen';

const voiceLesson = 'u0-l6s-voice-range';

beforeEach(() => {
  progressStore.resetStore();
  progressStore.updateSettings({ instrumentId: 'voice' });
});

afterEach(cleanup);

describe('LessonScreen', () => {
  it('starts a new lesson, steps through its cards and marks it done from the last one', () => {
    const navigate = vi.fn();
    render(<LessonScreen route={{ name: 'lesson', id: voiceLesson }} navigate={navigate} />);
    expect(progressStore.lessonStatus(voiceLesson)).toBe('inProgress');
    expect(document.querySelector('.draft-notice')?.textContent).toBe('كُتب لهذا التطبيق، ولم يُؤخذ من درس — يُراجع مع الأستاذ');
    expect(screen.getByText('بطاقة ١ / ٣')).toBeTruthy();
    expect((screen.getByText('→ السابق') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByText('التالي ←'));
    fireEvent.click(screen.getByText('التالي ←'));
    expect(screen.getByText('بطاقة ٣ / ٣')).toBeTruthy();
    expect(screen.queryByText('التالي ←')).toBeNull();
    fireEvent.click(screen.getByText('أنهيت الدرس'));
    expect(progressStore.lessonStatus(voiceLesson)).toBe('done');
    expect(navigate).toHaveBeenCalledWith({ name: 'journey' });
  });

  it('leaves a finished lesson finished when opened again, and ticks its button', () => {
    progressStore.setLessonStatus(voiceLesson, 'done');
    render(<LessonScreen route={{ name: 'lesson', id: voiceLesson }} navigate={vi.fn()} />);
    expect(progressStore.lessonStatus(voiceLesson)).toBe('done');
    fireEvent.click(screen.getByText('التالي ←'));
    fireEvent.click(screen.getByText('التالي ←'));
    expect(screen.getByText('✓ أنهيت الدرس')).toBeTruthy();
  });

  it('lists the exercises with their best scores on this instrument', () => {
    progressStore.addAttempt({ exerciseId: 'u0-e8s-sing-do-major', startedAt: '2026-01-01T00:00:00Z', score: 82, passed: true, verdicts: [] });
    progressStore.addAttempt({ exerciseId: 'u0-e9s-sing-sustained', instrumentId: 'oud', startedAt: '2026-01-01T00:00:00Z', score: 90, passed: true, verdicts: [] });
    const navigate = vi.fn();
    render(<LessonScreen route={{ name: 'lesson', id: voiceLesson }} navigate={navigate} />);
    const rows = screen.getAllByRole('button').filter((b) => b.dataset.exercise);
    expect(rows.map((r) => r.textContent)).toEqual(['اعزفغنِّ سلم دو الكبير٨٢٪', 'اعزفاحبس النغمةلم يبدأ']);
    fireEvent.click(rows[1]);
    expect(navigate).toHaveBeenCalledWith({ name: 'exercise', id: 'u0-e9s-sing-sustained' });
  });

  it('warns about an unknown lesson', () => {
    render(<LessonScreen route={{ name: 'lesson', id: 'nope' }} navigate={vi.fn()} />);
    expect(screen.getByRole('alert').textContent).toBe('لم أجد هذا الدرس');
  });
});

describe('JourneyScreen', () => {
  it('unlocks the next lesson as soon as the store says the one before is done', () => {
    render(<JourneyScreen route={{ name: 'journey' }} navigate={vi.fn()} />);
    const lesson = (id: string) => document.querySelector<HTMLButtonElement>(`[data-lesson="${id}"]`)!;
    expect(lesson('u0-l1-staff').disabled).toBe(false);
    expect(lesson('u0-l2-registers').disabled).toBe(true);
    expect(lesson('u0-l2-registers').title).toBe('أكمل الدرس السابق أولاً');
    act(() => progressStore.setLessonStatus('u0-l1-staff', 'done'));
    expect(lesson('u0-l2-registers').disabled).toBe(false);
    expect(lesson('u0-l1-staff').textContent).toContain('✓ مكتمل');
    expect(lesson('u0-l3-intervals').textContent).toContain('مُقفل');
  });

  it('counts passed practice items for the instrument', () => {
    progressStore.updateSettings({ instrumentId: 'qanun' });
    progressStore.addAttempt({ exerciseId: 'u0-e4-write-re-major', startedAt: '2026-01-01T00:00:00Z', score: 100, passed: true, verdicts: [] });
    render(<JourneyScreen route={{ name: 'journey' }} navigate={vi.fn()} />);
    const set = document.querySelector('[data-set="u0-practice"]')!;
    expect(set.querySelector('.badge')!.textContent).toBe('١ / ٢');
    expect([...set.querySelectorAll('.practice-state')].map((e) => e.textContent)).toEqual(['✓ تمّ', 'بقي']);
  });
});
