// The backup file: the whole progress store wrapped with its kind and version. Reading one back
// only takes its melodies, and treats the file as untrusted: every kept field is checked and
// copied by name, so nothing else in it reaches the store.
import type { Melody, MelodyNote, ProgressStore } from './records';
import { utcDate } from './practiceLog';
import { isFiniteNumber, isRecord } from './jsonShape';
import { translate } from '../strings';
import { formatNumber } from '../../model/arabicText';

export const BACKUP_KIND = 'ludara/backup';
export const BACKUP_VERSION = 1;

// Far above any real backup; a larger file is refused before it is parsed.
export const MAX_BACKUP_CHARS = 20_000_000;
const MAX_MELODIES = 1000;
const MAX_NOTES = 5000;
const MAX_NAME_CHARS = 200;

// `noRoom`: the melodies are fine but the grown store no longer fits the page's storage.
export type ImportFailure = 'unreadable' | 'notOurs' | 'tooNew' | 'empty' | 'noRoom';
export interface ImportOutcome {
  added: number;
  failure?: ImportFailure;
}

/**
 * The base-36 time that names new melodies: now, or the next free millisecond when a melody
 * saved or imported in the same millisecond already holds it, so ids never repeat.
 */
export function melodyStamp(now: Date, takenIds: readonly string[]): string {
  // Base 36 has its own "i", so a stamp is checked against the ids rather than parsed out of them.
  const holds = (stamp: string) => takenIds.some((id) =>
    id === `m${stamp}` || (id.startsWith(`m${stamp}i`) && /^\d+$/.test(id.slice(stamp.length + 2))));
  let time = now.getTime();
  while (holds(time.toString(36))) time += 1;
  return time.toString(36);
}

export function backupFileName(now: Date): string {
  return `ludara-${utcDate(now)}.json`;
}

export function backupText(store: ProgressStore, now: Date): string {
  return JSON.stringify({ kind: BACKUP_KIND, version: BACKUP_VERSION, savedAt: now.toISOString(), store }, null, 2);
}

// What a melody lacking its own name or tempo takes: the composing screen's name for an unnamed
// melody and the tempo it falls back to when none can be estimated.
export const IMPORT_DEFAULT_BPM = 90;

function numberOr(value: unknown, fallback: number, fits: (n: number) => boolean = () => true): number {
  return isFiniteNumber(value) && fits(value) ? value : fallback;
}

// Cut by characters, not UTF-16 units: a sign outside the basic plane is two units, and cutting
// between them would store half a character.
function firstCharacters(text: string, count: number): string {
  return Array.from(text).slice(0, count).join('');
}

/** A note needs its pitch and length; every other field takes its default when missing or ill-typed. */
function importedNote(value: unknown): MelodyNote | undefined {
  if (!isRecord(value)) return undefined;
  const { q, beats } = value;
  if (!Number.isInteger(q) || Math.abs(q as number) > 1000) return undefined;
  if (!isFiniteNumber(beats) || beats < 0) return undefined;
  return {
    q: q as number,
    beats,
    rest: value.rest === true,
    seconds: numberOr(value.seconds, 0),
    edited: value.edited === true,
    cents: numberOr(value.cents, 0),
    conf: numberOr(value.conf, 1),
  };
}

/**
 * The melody as it may enter the store, or none when no note of it can be read. A bad name or
 * tempo is no reason to lose the notes: they take their defaults.
 */
function importedMelody(value: unknown): Omit<Melody, 'id' | 'createdAt'> | undefined {
  if (!isRecord(value) || !Array.isArray(value.notes)) return undefined;
  if (value.notes.length === 0 || value.notes.length > MAX_NOTES) return undefined;
  const notes = value.notes.map(importedNote).filter((note) => note !== undefined);
  if (notes.length === 0) return undefined;
  const { nameAr, editedAt } = value;
  const melody: Omit<Melody, 'id' | 'createdAt'> = {
    nameAr: typeof nameAr === 'string' ? firstCharacters(nameAr, MAX_NAME_CHARS) : translate('compose.untitled'),
    bpm: numberOr(value.bpm, IMPORT_DEFAULT_BPM, (bpm) => bpm > 0 && bpm <= 1000),
    notes,
  };
  if (typeof editedAt === 'string' && editedAt.length <= 40) melody.editedAt = editedAt;
  return melody;
}

/**
 * The name, or the first of "name (٢)", "name (٣)", … that no melody holds yet, so that a melody
 * brought in beside its original can be told from it in the lists.
 */
export function freeName(name: string, taken: ReadonlySet<string>): string {
  if (!taken.has(name)) return name;
  for (let n = 2; ; n += 1) {
    const candidate = `${name} (${formatNumber(n, 'arabic')})`;
    if (!taken.has(candidate)) return candidate;
  }
}

function withFreeNames<T extends { nameAr: string }>(melodies: T[], takenNames: readonly string[]): T[] {
  const taken = new Set(takenNames);
  return melodies.map((melody) => {
    const nameAr = freeName(melody.nameAr, taken);
    taken.add(nameAr);
    return { ...melody, nameAr };
  });
}

/** A backup's outer record, or why it is not a backup this application can read. */
export function parseBackup(text: string): { backup: Record<string, unknown> } | { failure: 'unreadable' | 'notOurs' | 'tooNew' } {
  if (text.length > MAX_BACKUP_CHARS) return { failure: 'unreadable' };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { failure: 'unreadable' };
  }
  if (!isRecord(parsed) || parsed.kind !== BACKUP_KIND) return { failure: 'notOurs' };
  if (!isFiniteNumber(parsed.version) || parsed.version > BACKUP_VERSION) return { failure: 'tooNew' };
  return { backup: parsed };
}

export function importedMelodies(
  text: string, now: Date, takenIds: readonly string[] = [], takenNames: readonly string[] = [],
): { melodies: Melody[] } | { failure: ImportFailure } {
  const read = parseBackup(text);
  if ('failure' in read) return read;
  const listed = isRecord(read.backup.store) ? read.backup.store.melodies : undefined;
  if (!Array.isArray(listed) || listed.length === 0) return { failure: 'empty' };
  const stamp = melodyStamp(now, takenIds);
  const createdAt = now.toISOString();
  const readable = listed.slice(0, MAX_MELODIES).map(importedMelody).filter((m) => m !== undefined);
  const melodies = withFreeNames(readable, takenNames)
    .map((m, position) => ({ ...m, id: `m${stamp}i${position}`, createdAt }));
  return melodies.length ? { melodies } : { failure: 'empty' };
}
