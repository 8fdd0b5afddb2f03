import { describe, expect, it } from 'vitest';
import { curriculum } from '../curriculum/shippedContent';
import { type Attempt, type LessonStatus, createProgressStore } from '../store/progressStore';
import { attemptDate, attemptTitle, exerciseRows, lessonsDone, progressTiles, recentAttempts } from './progressSummary';

const unit0 = curriculum.units[0];

function attempt(id: number, exerciseId: string, score: number, instrumentId?: string): Attempt {
  return { id, exerciseId, instrumentId, startedAt: '2026-12-15T10:00:00.000Z', score, passed: score >= 75, verdicts: [] };
}

describe('progressTiles', () => {
  it('writes the four figures in Arabic-Indic digits, practice time in rounded minutes', () => {
    const tiles = progressTiles({ streak: 3, lessonsDone: 2, lessonsTotal: 10, attempts: 14, practiceSeconds: 150 });
    expect(tiles).toEqual([
      { value: '٣', labelKey: 'progress.streak' },
      { value: '٢ / ١٠', labelKey: 'progress.lessonsDone' },
      { value: '١٤', labelKey: 'progress.attempts' },
      { value: '٣ دقيقة', labelKey: 'progress.practiceTime' },
    ]);
  });
});

describe('lessonsDone', () => {
  it('counts the lessons of the instrument, so switching it changes the fraction', () => {
    const done = new Set(['u0-l1-staff', 'u0-l6-fretboard', 'u0-l6v-violin-strings', 'u0-l7v-violin-first-play']);
    const statusOf = (id: string): LessonStatus => (done.has(id) ? 'done' : 'todo');
    // Ten lessons of the first unit for the ouds and the violin, nine for the qanun, then ten of the maqam units for each.
    expect(lessonsDone(curriculum, 'oud', statusOf)).toEqual({ done: 2, total: 20 });
    expect(lessonsDone(curriculum, 'violin', statusOf)).toEqual({ done: 3, total: 20 });
    expect(lessonsDone(curriculum, 'qanun', statusOf)).toEqual({ done: 1, total: 19 });
  });
});

describe('exerciseRows', () => {
  it('shows "not yet" with no attempt, else the best score toned by the pass mark', () => {
    const store = createProgressStore(undefined);
    store.addAttempt(attempt(0, 'u0-e4-write-re-major', 75));
    store.addAttempt(attempt(0, 'u0-e7-fretboard-quiz', 70));
    store.addAttempt(attempt(0, 'u0-e7-fretboard-quiz', 60));
    store.addAttempt(attempt(0, 'u0-e1-staff-flashcards', 100, 'violin'));
    const rows = exerciseRows(unit0, 'oud', store.bestScore);
    const row = (id: string) => rows.find((r) => r.id === id);
    expect(row('u0-e4-write-re-major')).toEqual({ id: 'u0-e4-write-re-major', verb: 'اكتب', title: 'اكتب سلم ري الكبير', badge: '٧٥٪', tone: 'done' });
    expect(row('u0-e7-fretboard-quiz')).toMatchObject({ verb: 'احفظ', badge: '٧٠٪', tone: 'active' });
    expect(row('u0-e1-staff-flashcards')).toMatchObject({ badge: 'لم تبدأ', tone: 'todo' });
    expect(row('u0-e8-play-do-major')).toMatchObject({ verb: 'اعزف' });
    expect(row('u0-e7v-violin-quiz')).toBeUndefined();
  });

  it('shows "not yet" on every row of an empty store', () => {
    const rows = exerciseRows(unit0, 'violin', () => undefined);
    expect(rows.length).toBeGreaterThan(0);
    expect(new Set(rows.map((r) => r.badge))).toEqual(new Set(['لم تبدأ']));
  });
});

describe('attemptTitle', () => {
  const exerciseTitle = (id: string) => curriculum.exerciseById(id)?.titleAr;
  const melodyName = (id: string) => (id === 'mmxrrooaw' ? 'لحن العيد' : undefined);
  it.each([
    ['a curriculum exercise by its title', 'u0-e4-write-re-major', 'اكتب سلم ري الكبير'],
    ['an exercise the curriculum no longer has by its id', 'gone-exercise', 'gone-exercise'],
    ['a saved melody by its name', 'melody:mmxrrooaw', 'لحن العيد'],
    ['a deleted melody as such', 'melody:mgone', 'لحن محذوف'],
  ])('names %s', (_what, exerciseId, title) => {
    expect(attemptTitle(exerciseId, exerciseTitle, melodyName)).toBe(title);
  });
});

describe('recentAttempts', () => {
  const titleOf = (id: string) => curriculum.exerciseById(id)?.titleAr ?? id;

  it('lists the twelve newest of thirteen, newest first, unknown exercises by id', () => {
    const attempts = Array.from({ length: 13 }, (_, i) => attempt(i + 1, i === 12 ? 'gone-exercise' : 'u0-e4-write-re-major', 50 + i));
    const recent = recentAttempts(attempts, titleOf);
    expect(recent.map((r) => r.id)).toEqual([13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2]);
    expect(recent[0]).toMatchObject({ title: 'gone-exercise', score: '٦٢٪', passed: false });
    expect(recent[1]).toMatchObject({ title: 'اكتب سلم ري الكبير', score: '٦١٪' });
  });

  it('is empty without attempts', () => {
    expect(recentAttempts([], titleOf)).toEqual([]);
  });
});

describe('attemptDate', () => {
  it('writes the day in Arabic with Arabic-Indic digits, and an unreadable time as stored', () => {
    expect(attemptDate('2026-12-15T10:00:00.000Z')).toMatch(/١٥.*ديسمبر.*٢٠٢٦/);
    expect(attemptDate('yesterday')).toBe('yesterday');
  });
});
