import { describe, expect, it, vi } from 'vitest';
import { localDigits, setNumeralMode } from '../../model/arabicText';
import { createProgressStore, defaultSettings, parseStore, STORE_KEY, type KeyValueStorage } from './progressStore';

function memoryStorage(initial?: string): KeyValueStorage & { text: () => string | null } {
  let value: string | null = initial ?? null;
  return {
    getItem: (key) => (key === STORE_KEY ? value : null),
    setItem: (key, v) => {
      if (key === STORE_KEY) value = v;
    },
    text: () => value,
  };
}

const at = new Date('2026-04-02T08:00:00Z');

describe('parseStore', () => {
  it.each([
    ['no record', null],
    ['unreadable JSON', '{"lessons":'],
    ['not an object', '[1,2]'],
  ])('%s gives the defaults', (_name, text) => {
    expect(parseStore(text).settings).toEqual(defaultSettings());
    expect(parseStore(text).sessions).toEqual([]);
  });

  it('lays stored settings over the defaults and keeps a record without sessions', () => {
    const store = parseStore(JSON.stringify({ lessons: { l1: { status: 'done', completedAt: null } }, settings: { refA4: 442 } }));
    expect(store.sessions).toEqual([]);
    expect(store.settings).toEqual({ ...defaultSettings(), refA4: 442 });
    expect(store.lessons.l1.status).toBe('done');
  });

  it('leaves out damaged list entries', () => {
    const store = parseStore('{"attempts":[null,1,{"id":1}],"melodies":"x","sessions":[["2026-01-01",5]]}');
    expect([store.attempts, store.melodies, store.sessions]).toEqual([[{ id: 1 }], [], []]);
  });

  it.each<[string, Record<string, number>, Record<string, number>]>([
    ['a reference pitch of 0', { refA4: 0 }, {}],
    ['a negative tempo', { metronomeBpm: -5 }, {}],
    ['a latency of 1e9 ms', { latencyMs: 1e9 }, {}],
    ['a negative latency', { latencyMs: -1 }, {}],
    ['a tempo just past the top', { metronomeBpm: 209, refA4: 465 }, { refA4: 465 }],
    ['a mirror size and places outside their fractions', { mirrorSize: 5, dockX: -0.1, dockY: 1.5, zoomReach: 2 }, {}],
    ['every bound itself', { refA4: 415, metronomeBpm: 208, latencyMs: 0, mirrorSize: 0.8, zoomReach: 0, dockX: 0, dockY: 1 },
      { refA4: 415, metronomeBpm: 208, latencyMs: 0, mirrorSize: 0.8, zoomReach: 0, dockX: 0, dockY: 1 }],
    ['a measured latency', { latencyMs: 23, metronomeBpm: 40 }, { latencyMs: 23, metronomeBpm: 40 }],
  ])('reads %s as the defaults of what is out of range', (_name, stored, kept) => {
    const store = parseStore(JSON.stringify({ settings: stored }));
    expect(store.settings).toEqual({ ...defaultSettings(), ...kept });
  });

  it('drops stored settings of the wrong type and unknown keys', () => {
    const store = parseStore('{"settings":{"refA4":"loud","digits":"roman","inputDevice":"Mic","voiceRange":{"low":1},"__proto__":{"x":1},"extra":3},"attempts":{}}');
    expect(store.settings).toEqual({ ...defaultSettings(), inputDevice: 'Mic' });
    expect(store.attempts).toEqual([]);
    expect(({} as Record<string, unknown>).x).toBeUndefined();
  });
});

describe('createProgressStore', () => {
  it('writes the whole record under its key and notifies subscribers', () => {
    const storage = memoryStorage();
    const store = createProgressStore(storage, () => at);
    const seen: number[] = [];
    const stop = store.subscribe(() => seen.push(store.settings().metronomeBpm));
    store.updateSettings({ metronomeBpm: 72 });
    stop();
    store.updateSettings({ metronomeBpm: 80 });
    expect(seen).toEqual([72]);
    expect(JSON.parse(storage.text()!).settings.metronomeBpm).toBe(80);
    expect(createProgressStore(storage).settings().metronomeBpm).toBe(80);
  });

  it('keeps the last written record when storage refuses, and says so', () => {
    const storage: KeyValueStorage = {
      getItem: () => { throw new Error('denied'); },
      setItem: () => { throw new Error('refused'); },
    };
    const store = createProgressStore(storage, () => at);
    const callback = vi.fn();
    store.subscribe(callback);
    expect(store.updateSettings({ refA4: 450 })).toBe(false);
    expect(store.settings().refA4).toBe(440);
    expect(store.saveFailed()).toBe(true);
    expect(callback).toHaveBeenCalledOnce();
  });

  it('tracks lessons', () => {
    const store = createProgressStore(memoryStorage(), () => at);
    expect(store.lessonStatus('l1')).toBe('todo');
    expect(store.lessonStatus('constructor')).toBe('todo');
    store.setLessonStatus('l1', 'done');
    expect(store.readStore().lessons.l1).toEqual({ status: 'done', completedAt: at.toISOString() });
    store.setLessonStatus('l1', 'inProgress');
    expect(store.readStore().lessons.l1).toEqual({ status: 'inProgress', completedAt: null });
  });

  it('numbers attempts and counts them per instrument', () => {
    const stored = { attempts: [{ id: 4, exerciseId: 'e1', startedAt: '', score: 90, passed: true, verdicts: [] }] };
    const store = createProgressStore(memoryStorage(JSON.stringify(stored)), () => at);
    const attempt = { exerciseId: 'e1', startedAt: at.toISOString(), passed: false, verdicts: [] };
    expect(store.addAttempt({ ...attempt, score: 50 })).toMatchObject({ id: 5, instrumentId: 'oud' });
    expect(store.bestScore('e1')).toBe(90);
    expect(store.isPassed('e1')).toBe(true);
    store.updateSettings({ instrumentId: 'violin' });
    expect(store.attemptsFor('e1')).toEqual([]);
    expect(store.bestScore('e1')).toBeUndefined();
    store.addAttempt({ ...attempt, score: 74 });
    expect(store.isPassed('e1')).toBe(false);
    expect(store.isPassed('e1', 70)).toBe(true);
    expect(store.attemptsFor('e1').map((a) => a.id)).toEqual([6]);
    store.updateSettings({ instrumentId: 'banjo' });
    expect(store.attemptsFor('e1').map((a) => a.id)).toEqual([4, 5]);
  });

  it('saves, edits and deletes melodies', () => {
    const store = createProgressStore(memoryStorage(), () => at);
    const id = store.addMelody({ nameAr: 'لحن', bpm: 80, notes: [] });
    expect(id).toBe('m' + at.getTime().toString(36));
    expect(store.melodyById(id)).toMatchObject({ createdAt: at.toISOString(), nameAr: 'لحن' });
    const sameMillisecond = store.addMelody({ nameAr: 'ثانٍ', bpm: 80, notes: [] });
    expect(sameMillisecond).toBe('m' + (at.getTime() + 1).toString(36));
    store.deleteMelody(sameMillisecond);
    expect(store.updateMelody('nope', { bpm: 1 })).toBe(false);
    expect(store.updateMelody(id, { bpm: 90 })).toBe(true);
    expect(store.melodyById(id)).toMatchObject({ bpm: 90, editedAt: at.toISOString(), id });
    store.deleteMelody(id);
    expect(store.melodyById(id)).toBeUndefined();
  });

  it('grades cards, counts practice and resets everything', () => {
    const storage = memoryStorage();
    const store = createProgressStore(storage, () => at);
    expect(store.isDue('c1')).toBe(true);
    store.gradeCard('c1', 1);
    expect(store.isDue('c1')).toBe(false);
    store.addPracticeTime(0.6);
    store.addPracticeTime(61.4);
    expect(store.totalPracticeSeconds()).toBe(61);
    expect(store.streakDays()).toBe(1);
    store.updateSettings({ refA4: 430 });
    store.resetStore();
    expect(store.readStore()).toEqual(parseStore(null));
    expect(JSON.parse(storage.text()!).srs).toEqual({});
  });
});

/** Local storage as a browser keeps it: a write whose text is past the quota throws and stores nothing. */
function quotaStorage(limitChars: number): KeyValueStorage & { text: () => string | null } {
  let value: string | null = null;
  return {
    getItem: () => value,
    setItem: (_key, v) => {
      if (v.length > limitChars) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      value = v;
    },
    text: () => value,
  };
}

describe('a store that no longer fits its storage', () => {
  const big = 'ن'.repeat(3_000);
  const pitched = { q: 120, beats: 1, rest: false, seconds: 0.5, edited: false, cents: 0, conf: 1 };
  const backup = (count: number) => JSON.stringify({
    kind: 'ludara/backup', version: 1,
    store: { melodies: Array.from({ length: count }, (_, i) => ({ nameAr: `لحن ${i}`, bpm: 60, notes: Array(40).fill(pitched) })) },
  });

  it.each<[string, (store: ReturnType<typeof createProgressStore>) => unknown, unknown]>([
    ['a change past the quota', (store) => store.updateSettings({ inputDevice: big }), false],
    ['a melody past the quota', (store) => store.addMelody({ nameAr: big, bpm: 60, notes: [] }), expect.any(String)],
    ['an edit past the quota', (store) => store.updateMelody(store.readStore().melodies[0].id, { nameAr: big }), false],
  ])('%s keeps the last written record, flags the failure until a write succeeds', (_name, act, answer) => {
    const storage = quotaStorage(2_000);
    const store = createProgressStore(storage, () => at);
    store.addMelody({ nameAr: 'قصير', bpm: 60, notes: [] });
    const written = storage.text();
    const seen: boolean[] = [];
    store.subscribe(() => seen.push(store.saveFailed()));

    expect(act(store)).toEqual(answer);
    expect(JSON.stringify(store.readStore())).toBe(written);
    expect(store.saveFailed()).toBe(true);

    store.addPracticeTime(30);
    expect(store.saveFailed()).toBe(false);
    expect(JSON.parse(storage.text()!).sessions).toEqual([{ date: '2026-04-02', seconds: 30 }]);
    expect(seen).toEqual([true, false]);
  });

  it.each([
    ['fits', 2, { added: 2 }, 3],
    ['would not fit', 40, { added: 0, failure: 'noRoom' }, 1],
  ])('an import that %s is taken whole or refused whole', (_name, count, outcome, melodies) => {
    const storage = quotaStorage(20_000);
    const store = createProgressStore(storage, () => at);
    store.addMelody({ nameAr: 'قصير', bpm: 60, notes: [] });
    expect(store.importMelodies(backup(count))).toEqual(outcome);
    expect(store.readStore().melodies).toHaveLength(melodies);
    expect(JSON.parse(storage.text()!).melodies).toHaveLength(melodies);
    expect(store.saveFailed()).toBe(false);
    store.addPracticeTime(12);
    expect(JSON.parse(storage.text()!).sessions).toEqual([{ date: '2026-04-02', seconds: 12 }]);
  });
});

describe('numerals', () => {
  it.each([
    { stored: 'western', shown: '12', after: 'arabic', then: '١٢' },
    { stored: 'arabic', shown: '١٢', after: 'western', then: '12' },
  ] as const)('a store holding $stored numerals writes numbers so, and follows a change to $after', ({ stored, shown, after, then }) => {
    try {
      const store = createProgressStore(memoryStorage(JSON.stringify({ settings: { digits: stored } })));
      store.settings();
      expect(localDigits('12')).toBe(shown);
      store.updateSettings({ digits: after });
      expect(localDigits('12')).toBe(then);
    } finally {
      setNumeralMode('arabic');
    }
  });
});
