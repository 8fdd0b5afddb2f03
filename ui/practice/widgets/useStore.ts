import { useSyncExternalStore } from 'react';
import { progressStore, type ProgressStore, type Settings } from '../store/progressStore';

/** The progress store, redrawing the caller on every change. */
export function useStore(): ProgressStore {
  return useSyncExternalStore(progressStore.subscribe, progressStore.readStore);
}

export function useSettings(): Settings {
  return useStore().settings;
}

/** Whether the last write of the store failed, so that the shell can say so until one succeeds. */
export function useSaveFailed(): boolean {
  return useSyncExternalStore(progressStore.subscribe, progressStore.saveFailed);
}
