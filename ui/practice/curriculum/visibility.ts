// Who sees what: the theory is shared, and each instrument adds its own lessons, cards,
// exercises and practice items on top.
import type { Visibility } from './types';

export function isVisible(item: Visibility, instrumentId: string): boolean {
  if (item.devOnly) return false;
  return item.instruments === undefined || item.instruments.includes(instrumentId);
}
