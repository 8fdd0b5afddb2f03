// Restoring the whole progress store from a backup file. Unlike the melody import, a restore
// replaces everything the student has, so the file is taken only when every part of it reads as
// what this application writes: one damaged record refuses the whole file, and nothing is guessed.
import { parseBackup } from './backup';
import { isFiniteNumber, isRecord } from './jsonShape';
import { defaultSettings, parseStore, settingFits } from './progressStore';
import type { ProgressStore, Settings } from './records';

// `damaged`: the file is a backup of ours, but the part named by `part` does not read.
export type RestoreFailure = 'unreadable' | 'notOurs' | 'tooNew' | 'damaged';
export type StorePart = 'lessons' | 'attempts' | 'melodies' | 'srs' | 'settings' | 'sessions' | 'savedAt';

export interface BackupSummary {
  savedAt: string;
  lessonsDone: number;
  attempts: number;
  melodies: number;
}

export type RestoreReading =
  | { store: ProgressStore; summary: BackupSummary }
  | { failure: RestoreFailure; part?: StorePart };

type Check = (value: unknown) => boolean;

const isText: Check = (value) => typeof value === 'string';
const isTime: Check = (value) => typeof value === 'string' && !Number.isNaN(Date.parse(value));
const isCount: Check = (value) => Number.isInteger(value) && (value as number) >= 0;
const isBoolean: Check = (value) => typeof value === 'boolean';
const optional = (check: Check): Check => (value) => value === undefined || check(value);
const orNull = (check: Check): Check => (value) => value === null || check(value);
const listOf = (check: Check): Check => (value) => Array.isArray(value) && value.every(check);
const mapOf = (check: Check): Check => (value) => isRecord(value) && Object.values(value).every(check);
const within = (low: number, high: number): Check => (value) => isFiniteNumber(value) && value >= low && value <= high;

/** A record holding at least these fields, each passing its check (absent fields are undefined). */
const shaped = (fields: Record<string, Check>): Check => (value) =>
  isRecord(value) && Object.entries(fields).every(([key, check]) => check(value[key]));

const lesson = shaped({ status: (s) => s === 'todo' || s === 'inProgress' || s === 'done', completedAt: orNull(isTime) });
const verdict = shaped({ qIndex: Number.isInteger, centsError: orNull(isFiniteNumber), outcome: isText });
const attempt = shaped({
  id: isCount, exerciseId: isText, instrumentId: optional(isText), startedAt: isTime,
  score: within(0, 100), passed: isBoolean, verdicts: listOf(verdict),
});
const note = shaped({
  q: Number.isInteger, beats: within(0, Infinity), rest: isBoolean, seconds: isFiniteNumber,
  edited: isBoolean, cents: isFiniteNumber, conf: isFiniteNumber,
});
const melody = shaped({
  id: isText, createdAt: isTime, editedAt: optional(isTime), nameAr: isText,
  bpm: (bpm) => isFiniteNumber(bpm) && bpm > 0, notes: listOf(note),
});
const review = shaped({ cardId: isText, dueAt: isTime, intervalDays: within(0, Infinity), ease: isFiniteNumber, lapses: isCount });
const session = shaped({ date: (d) => typeof d === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(d), seconds: within(0, Infinity) });
// Settings this application does not know are left out, as when the store is read.
const settings: Check = (value) => isRecord(value) && (Object.keys(defaultSettings()) as Array<keyof Settings>)
  .every((key) => !Object.hasOwn(value, key) || settingFits(key, value[key]));

const parts: Array<[Exclude<StorePart, 'savedAt'>, Check]> = [
  ['lessons', mapOf(lesson)], ['attempts', listOf(attempt)], ['melodies', listOf(melody)],
  ['srs', mapOf(review)], ['settings', settings], ['sessions', listOf(session)],
];

/** What a backup file would restore, or why it cannot be restored. A missing part takes its default. */
export function readRestorable(text: string): RestoreReading {
  const read = parseBackup(text);
  if ('failure' in read) return read;
  const { backup } = read;
  if (!isRecord(backup.store)) return { failure: 'notOurs' };
  if (!isTime(backup.savedAt)) return { failure: 'damaged', part: 'savedAt' };
  const stored = backup.store;
  const broken = parts.find(([key, check]) => stored[key] !== undefined && !check(stored[key]));
  if (broken) return { failure: 'damaged', part: broken[0] };
  const store = parseStore(JSON.stringify(stored));
  return {
    store,
    summary: {
      savedAt: backup.savedAt as string,
      lessonsDone: Object.values(store.lessons).filter((l) => l.status === 'done').length,
      attempts: store.attempts.length,
      melodies: store.melodies.length,
    },
  };
}
