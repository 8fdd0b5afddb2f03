// @vitest-environment jsdom
// Restoring the whole progress from a backup in the settings' data card, with a stand-in Core.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { DataCard } from './DataCard';
import { progressStore } from '../store/progressStore';
import { installFakeCore, removeFakeCore, type PostedCommand } from '../testing/fakeCore';

const opened = vi.hoisted(() => ({ text: undefined as string | undefined, saved: [] as string[] }));
vi.mock('../widgets/fileTransfer', () => ({
  openTextFile: async () => opened.text,
  saveTextFile: (name: string) => opened.saved.push(name),
}));

const savedAt = '2026-12-01T09:30:00.000Z';
const note = { q: 120, beats: 1, rest: false, seconds: 0.5, edited: false, cents: 0, conf: 1 };
const restoredStore = {
  lessons: { 'u0-l1': { status: 'done', completedAt: savedAt } },
  attempts: [{ id: 1, exerciseId: 'u0-e8', instrumentId: 'oud', startedAt: savedAt, score: 91, passed: true, verdicts: [] }],
  melodies: [
    { id: 'ma', createdAt: savedAt, nameAr: 'أوّل', bpm: 90, notes: [note] },
    { id: 'mb', createdAt: savedAt, nameAr: 'ثانٍ', bpm: 90, notes: [note] },
  ],
  settings: { refA4: 442 },
};
const backupFile = (store: unknown) => JSON.stringify({ kind: 'ludara/backup', version: 1, savedAt, store });
const KEPT = '/home/student/.local/share/app.ludara.Ludara/backups/ludara-before-restore-2026-12-18-112005.json';

let posted: PostedCommand[] = [];
let keepAnswer: unknown;

beforeEach(() => {
  progressStore.resetStore();
  progressStore.addMelody({ nameAr: 'لحني الحالي', bpm: 80, notes: [note] });
  opened.saved = [];
  posted = installFakeCore(({ command }) => (command === 'keep_progress_copy' ? keepAnswer : null));
});

afterEach(() => {
  cleanup();
  removeFakeCore();
});

async function chooseFile(text: string | undefined) {
  opened.text = text;
  fireEvent.click(screen.getByText('استعد تقدّمي من نسخة'));
  await vi.waitFor(() => expect(screen.queryByRole('alertdialog') ?? screen.queryByRole('status')).toBeTruthy());
}

describe('restoring progress from a backup', () => {
  it.each<[string, unknown, boolean, RegExp]>([
    ['the present progress is kept first, then replaced, and the student is told where it is', KEPT, true, /استعدتُ تقدّمك/],
    ['nothing is replaced when the present progress cannot be kept', null, false, /لم أستطع حفظ تقدّمك الحالي/],
  ])('%s', async (_name, answer, restored, said) => {
    keepAnswer = answer;
    const before = progressStore.readStore();
    render(<DataCard />);
    await chooseFile(backupFile(restoredStore));
    const dialog = screen.getByRole('alertdialog');
    expect(dialog.getAttribute('dir')).toBe('rtl');
    const holds = (key: string) => dialog.querySelector(`[data-holds="${key}"] dd`)?.textContent;
    expect([holds('lessonsDone'), holds('attempts'), holds('melodies')]).toEqual(['١', '١', '٢']);
    expect(holds('savedAt')).toMatch(/٢٠٢٦/);
    // Nothing has changed while the question is asked.
    expect(progressStore.readStore()).toEqual(before);
    expect(posted.filter((p) => p.command === 'keep_progress_copy')).toEqual([]);

    fireEvent.click(within(dialog).getByText('نعم، استعدها'));
    const report = await screen.findByRole('status');
    expect(report.textContent).toMatch(said);
    const kept = posted.filter((p) => p.command === 'keep_progress_copy');
    expect(kept.length).toBe(1);
    expect(JSON.parse(kept[0].args.backup as string).store).toEqual(before);
    if (restored) {
      expect(progressStore.readStore().melodies.map((m) => m.nameAr)).toEqual(['أوّل', 'ثانٍ']);
      expect(progressStore.settings().refA4).toBe(442);
      expect(report.querySelector('bdi[dir="ltr"]')?.textContent).toBe(KEPT);
    } else {
      expect(progressStore.readStore()).toEqual(before);
    }
  });

  it.each<[string, string, RegExp]>([
    ['a damaged file', backupFile({ ...restoredStore, attempts: [{ id: 1 }] }), /تالف \(المحاولات\)/],
    ['another program\'s file', JSON.stringify({ kind: 'x', store: {} }), /ليس ملف نسخة من لودارا/],
  ])('refuses %s without asking or keeping anything', async (_name, text, said) => {
    const before = progressStore.readStore();
    render(<DataCard />);
    await chooseFile(text);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(screen.getByRole('status').textContent).toMatch(said);
    expect(progressStore.readStore()).toEqual(before);
    expect(posted).toEqual([]);
  });

  it('changes nothing when the student says no', async () => {
    const before = progressStore.readStore();
    render(<DataCard />);
    await chooseFile(backupFile(restoredStore));
    fireEvent.click(within(screen.getByRole('alertdialog')).getByText('لا، أبقِ تقدّمي'));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(progressStore.readStore()).toEqual(before);
    expect(posted).toEqual([]);
  });

  it('downloads the present progress first where there is no Core', async () => {
    removeFakeCore();
    render(<DataCard />);
    await chooseFile(backupFile(restoredStore));
    fireEvent.click(within(screen.getByRole('alertdialog')).getByText('نعم، استعدها'));
    const report = await screen.findByRole('status');
    expect(opened.saved).toEqual([expect.stringMatching(/^ludara-before-restore-\d{4}-\d{2}-\d{2}T\d{6}\.json$/)]);
    expect(report.textContent).toContain(opened.saved[0]);
    expect(progressStore.readStore().melodies.length).toBe(2);
  });
});

describe('saying where a backup went', () => {
  const SAVED = '/home/student/Documents/ludara-2026-12-18.json';
  it.each<[string, unknown, RegExp | null]>([
    ['the path chosen in the dialog', { path: SAVED, cancelled: false }, /حفظتُ النسخة في الملف/],
    ['nothing when the dialog was cancelled', { path: null, cancelled: true }, null],
    ['that it was not saved when writing failed', { path: null, cancelled: false }, /لم تُحفَظ النسخة/],
  ])('says %s', async (_name, payload, said) => {
    render(<DataCard />);
    fireEvent.click(screen.getByText('احفظ نسخة من تقدّمي'));
    expect(opened.saved).toEqual([expect.stringMatching(/^ludara-\d{4}-\d{2}-\d{2}\.json$/)]);
    expect(screen.queryByRole('status')).toBeNull();
    await act(async () => window.__ludaraDeliver?.([['file://saved', payload]]));
    const report = screen.queryByRole('status');
    if (!said) {
      expect(report).toBeNull();
      return;
    }
    expect(report?.textContent).toMatch(said);
    if ((payload as { path: string | null }).path) expect(report?.querySelector('bdi[dir="ltr"]')?.textContent).toBe(SAVED);
    // A later download of another screen is not this card's to report.
    await act(async () => window.__ludaraDeliver?.([['file://saved', { path: '/elsewhere.json', cancelled: false }]]));
    expect(screen.getByRole('status').textContent).not.toContain('/elsewhere.json');
  });

  it('names the downloaded file in a browser', () => {
    removeFakeCore();
    render(<DataCard />);
    fireEvent.click(screen.getByText('احفظ نسخة من تقدّمي'));
    expect(screen.getByRole('status').textContent).toContain(opened.saved[0]);
  });
});
