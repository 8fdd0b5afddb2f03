// The one record of everything the student builds up, kept whole under a single key of the
// page's key-value store, read once and rewritten on every change.
import { isDueAt, nextReview, type ReviewAnswer, type ReviewRecord } from './review';
import { streakDays, totalPracticeSeconds, withPracticeTime, type PracticeSession } from './practiceLog';
import { backupText, importedMelodies, melodyStamp, type ImportOutcome } from './backup';
import { isRecord } from './jsonShape';
import { setNumeralMode } from '../../model/arabicText';
import { instrumentById } from '../../model/instruments';
import { refA4Max, refA4Min } from '../../model/pitch';
import { TEMPO_MAX, TEMPO_MIN } from './settingsModel';
import type { Attempt, LessonStatus, Melody, ProgressStore, Settings } from './records';

export const STORE_KEY = 'ludara/v1';

export type { LessonStatus, LessonRecord, Verdict, Attempt, MelodyNote, Melody, VoiceRange, Digits, Settings, ProgressStore } from './records';

export function defaultSettings(): Settings {
  return {
    refA4: 440,
    instrumentId: 'oud',
    tuningId: 'arabic5',
    voiceRange: null,
    inputDevice: null,
    latencyMs: 0,
    digits: 'arabic',
    metronomeBpm: 60,
    reducedMotion: false,
    mirror: false,
    mirrorSize: 0.31,
    zoomReach: 0.85,
    zoomShown: true,
    dockX: 1,
    dockY: 1,
    smoothHum: false,
    usageLog: false,
    usageFrames: false,
  };
}

export function defaultStore(): ProgressStore {
  return { lessons: {}, attempts: [], melodies: [], srs: {}, settings: defaultSettings(), sessions: [] };
}

// The bounds of the numeric settings that have them. A stored value outside (a reference pitch of
// 0 makes the tuner throw) is damage, not a choice, so it falls back to the default.
const settingRanges: Partial<Record<keyof Settings, readonly [number, number]>> = {
  refA4: [refA4Min, refA4Max],
  metronomeBpm: [TEMPO_MIN, TEMPO_MAX],
  // Whatever a calibration can measure: the probe's 0.5 s deadline plus half an analysis window.
  latencyMs: [0, 1000],
  mirrorSize: [0.22, 0.8],
  zoomReach: [0, 1.8],
  dockX: [0, 1],
  dockY: [0, 1],
};

function inRange(key: keyof Settings, value: number): boolean {
  const range = settingRanges[key];
  return !range || (value >= range[0] && value <= range[1]);
}

// A stored setting is kept only when it has the type of its default, so a damaged or foreign value
// falls back instead of reaching the screens.
export function settingFits(key: keyof Settings, value: unknown): boolean {
  switch (key) {
    case 'voiceRange':
      return value === null || (isRecord(value) && ['low', 'high', 'refA4'].every((k) => Number.isFinite(value[k])));
    case 'inputDevice':
      return value === null || typeof value === 'string';
    case 'digits':
      return value === 'arabic' || value === 'western';
    default: {
      const fallback = defaultSettings()[key];
      return typeof value === typeof fallback && (typeof value !== 'number' || (Number.isFinite(value) && inRange(key, value)));
    }
  }
}

function mergeSettings(base: Settings, stored: unknown): Settings {
  const merged = { ...base } as Record<keyof Settings, unknown>;
  if (isRecord(stored)) {
    for (const key of Object.keys(base) as Array<keyof Settings>) {
      if (Object.hasOwn(stored, key) && settingFits(key, stored[key])) merged[key] = stored[key];
    }
  }
  return merged as unknown as Settings;
}

// A damaged entry would break every screen that walks the list; it is left out instead.
function recordsIn(value: unknown): Array<Record<string, unknown>> {
  return Array.isArray(value) ? value.filter(isRecord) : [];
}

/** Stored top-level fields replace the defaults; stored settings are laid over the default settings. */
export function parseStore(text: string | null): ProgressStore {
  const store = defaultStore();
  if (text === null) return store;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return store;
  }
  if (!isRecord(stored)) return store;
  return {
    lessons: isRecord(stored.lessons) ? (stored.lessons as ProgressStore['lessons']) : store.lessons,
    attempts: recordsIn(stored.attempts) as unknown as Attempt[],
    melodies: recordsIn(stored.melodies) as unknown as Melody[],
    srs: isRecord(stored.srs) ? (stored.srs as ProgressStore['srs']) : store.srs,
    settings: mergeSettings(store.settings, stored.settings),
    sessions: recordsIn(stored.sessions) as unknown as PracticeSession[],
  };
}

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function own<T>(map: Record<string, T>, key: string): T | undefined {
  return Object.hasOwn(map, key) ? map[key] : undefined;
}

export function createProgressStore(storage: KeyValueStorage | undefined, clock: () => Date = () => new Date()) {
  let current: ProgressStore | undefined;
  let saveFailed = false;
  const subscribers = new Set<() => void>();

  function readStore(): ProgressStore {
    if (!current) {
      let text: string | null = null;
      try {
        text = storage?.getItem(STORE_KEY) ?? null;
      } catch {
        // Storage refused (private mode, policy): start from the defaults.
      }
      take(parseStore(text));
    }
    return current!;
  }

  function notify(): void {
    for (const callback of [...subscribers]) callback();
  }

  /** True once the record is stored; a page without storage keeps it for the run only. */
  function persist(store: ProgressStore): boolean {
    if (!storage) return true;
    try {
      storage.setItem(STORE_KEY, JSON.stringify(store));
      return true;
    } catch {
      return false;
    }
  }

  // Numbers are written the way the record's settings say from the moment it is read.
  function take(store: ProgressStore): void {
    current = store;
    setNumeralMode(store.settings.digits);
  }

  function accept(store: ProgressStore): void {
    take(store);
    saveFailed = false;
    notify();
  }

  /**
   * A record that could not be stored (storage full or refused) is not taken either: what the
   * screens show stays what the next start will read, and the shell says that saving failed
   * until a write succeeds again.
   */
  function writeStore(store: ProgressStore): boolean {
    if (persist(store)) {
      accept(store);
      return true;
    }
    saveFailed = true;
    notify();
    return false;
  }

  function change(patch: Partial<ProgressStore>): boolean {
    return writeStore({ ...readStore(), ...patch });
  }

  function subscribe(callback: () => void): () => void {
    subscribers.add(callback);
    return () => {
      subscribers.delete(callback);
    };
  }

  const settings = (): Settings => readStore().settings;

  function updateSettings(changes: Partial<Settings>): boolean {
    return change({ settings: { ...settings(), ...changes } });
  }

  function lessonStatus(lessonId: string): LessonStatus {
    return own(readStore().lessons, lessonId)?.status ?? 'todo';
  }

  function setLessonStatus(lessonId: string, status: LessonStatus): void {
    const completedAt = status === 'done' ? clock().toISOString() : null;
    change({ lessons: { ...readStore().lessons, [lessonId]: { status, completedAt } } });
  }

  // An unknown instrument id in the settings behaves as the oud everywhere.
  const currentInstrumentId = (): string => instrumentById(settings().instrumentId).id;

  function addAttempt(attempt: Omit<Attempt, 'id'>): Attempt {
    const attempts = readStore().attempts;
    const last = attempts[attempts.length - 1];
    const added: Attempt = {
      ...attempt,
      id: (last?.id ?? 0) + 1,
      instrumentId: attempt.instrumentId ?? currentInstrumentId(),
    };
    change({ attempts: [...attempts, added] });
    return added;
  }

  function attemptsFor(exerciseId: string): Attempt[] {
    const instrumentId = currentInstrumentId();
    return readStore().attempts.filter(
      (a) => a.exerciseId === exerciseId && instrumentById(a.instrumentId ?? 'oud').id === instrumentId);
  }

  function bestScore(exerciseId: string): number | undefined {
    const scores = attemptsFor(exerciseId).map((a) => a.score);
    return scores.length ? Math.max(...scores) : undefined;
  }

  function isPassed(exerciseId: string, mark = 75): boolean {
    const best = bestScore(exerciseId);
    return best !== undefined && best >= mark;
  }

  function addMelody(melody: Omit<Melody, 'id' | 'createdAt'> & Partial<Pick<Melody, 'createdAt'>>): string {
    const now = clock();
    const id = 'm' + melodyStamp(now, readStore().melodies.map((m) => m.id));
    change({ melodies: [...readStore().melodies, { createdAt: now.toISOString(), ...melody, id }] });
    return id;
  }

  function updateMelody(id: string, changes: Partial<Omit<Melody, 'id'>>): boolean {
    const melodies = readStore().melodies;
    if (!melodies.some((m) => m.id === id)) return false;
    const editedAt = clock().toISOString();
    return change({ melodies: melodies.map((m) => (m.id === id ? { ...m, ...changes, id, editedAt } : m)) });
  }

  const melodyById = (id: string): Melody | undefined => readStore().melodies.find((m) => m.id === id);

  function deleteMelody(id: string): void {
    change({ melodies: readStore().melodies.filter((m) => m.id !== id) });
  }

  function gradeCard(cardId: string, answer: ReviewAnswer): ReviewRecord {
    const srs = readStore().srs;
    const record = nextReview(cardId, own(srs, cardId), answer, clock());
    change({ srs: { ...srs, [cardId]: record } });
    return record;
  }

  const isDue = (cardId: string): boolean => isDueAt(own(readStore().srs, cardId), clock());

  function addPracticeTime(seconds: number): void {
    if (!(seconds >= 1)) return;
    change({ sessions: withPracticeTime(readStore().sessions, seconds, clock()) });
  }

  const exportBackup = (): string => backupText(readStore(), clock());

  function importMelodies(text: string): ImportOutcome {
    const { melodies } = readStore();
    const outcome = importedMelodies(text, clock(), melodies.map((m) => m.id), melodies.map((m) => m.nameAr));
    if ('failure' in outcome) return { added: 0, failure: outcome.failure };
    const grown = { ...readStore(), melodies: [...readStore().melodies, ...outcome.melodies] };
    if (!replaceStore(grown)) return { added: 0, failure: 'noRoom' };
    return { added: outcome.melodies.length };
  }

  /**
   * Puts a whole record in place of the current one (an import, a restore). One that cannot be
   * stored is refused as a whole, and without the saving notice: nothing of the student's was lost.
   */
  function replaceStore(store: ProgressStore): boolean {
    if (!persist(store)) return false;
    accept(store);
    return true;
  }

  function resetStore(): ProgressStore {
    writeStore(defaultStore());
    return readStore();
  }

  return {
    readStore, writeStore, subscribe, saveFailed: () => saveFailed, settings, updateSettings, lessonStatus, setLessonStatus,
    addAttempt, attemptsFor, bestScore, isPassed, addMelody, updateMelody, melodyById, deleteMelody,
    gradeCard, isDue, addPracticeTime,
    streakDays: () => streakDays(readStore().sessions, clock()),
    totalPracticeSeconds: () => totalPracticeSeconds(readStore().sessions),
    exportBackup, importMelodies, replaceStore, resetStore,
  };
}

export type ProgressStoreApi = ReturnType<typeof createProgressStore>;

function pageStorage(): KeyValueStorage | undefined {
  try {
    return typeof localStorage === 'undefined' ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

/** The application's store, over the page's local storage. */
export const progressStore: ProgressStoreApi = createProgressStore(pageStorage());
