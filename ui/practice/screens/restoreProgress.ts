// Restoring the progress store from a backup: the student's present progress is kept as a file
// first, and only once it is kept does the backup take its place. In the application the Core
// writes that file into the application's own data folder and says where; in a browser it is
// downloaded.
import { hasCore, invokeCore } from '../audio/bridge';
import type { ProgressStoreApi } from '../store/progressStore';
import type { ProgressStore } from '../store/records';
import { saveTextFile } from '../widgets/fileTransfer';

export type KeptCopy = { path: string } | { downloaded: string };
export type RestoreOutcome = { restored: true; kept: KeptCopy } | { restored: false; why: 'notKept' | 'noRoom' };

function beforeRestoreName(now: Date): string {
  return `ludara-before-restore-${now.toISOString().slice(0, 19).replace(/:/g, '')}.json`;
}

async function keepPresentProgress(store: ProgressStoreApi, now: Date): Promise<KeptCopy | undefined> {
  const backup = store.exportBackup();
  if (!hasCore()) {
    saveTextFile(beforeRestoreName(now), backup);
    return { downloaded: beforeRestoreName(now) };
  }
  try {
    const path = await invokeCore<string | null>('keep_progress_copy', { backup });
    return path ? { path } : undefined;
  } catch {
    // Refused (a store too large to send, say): nothing is kept, so nothing may be replaced.
    return undefined;
  }
}

export async function restoreProgress(
  store: ProgressStoreApi, restored: ProgressStore, now: Date = new Date(),
): Promise<RestoreOutcome> {
  const kept = await keepPresentProgress(store, now);
  if (!kept) return { restored: false, why: 'notKept' };
  if (!store.replaceStore(restored)) return { restored: false, why: 'noRoom' };
  return { restored: true, kept };
}
