import type { KeyboardEvent } from 'react';

/**
 * For a button that takes the place of another under the same focus: a held key repeats its
 * keydown, and each repeat would press the new button too. Only a fresh press counts.
 */
export function ignoreHeldKey(event: KeyboardEvent<HTMLElement>): void {
  if (event.repeat) event.preventDefault();
}
