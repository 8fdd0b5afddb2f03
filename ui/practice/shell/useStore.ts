import { useSyncExternalStore } from 'react';
import { progressStore, type ProgressStore, type Settings } from '../progressStore';

/** The progress store, redrawing the caller on every change. */
export function useStore(): ProgressStore {
  return useSyncExternalStore(progressStore.subscribe, progressStore.readStore);
}

export function useSettings(): Settings {
  return useStore().settings;
}
