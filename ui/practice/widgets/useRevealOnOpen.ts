// A disclosure near the foot of a screen opens below the window's edge: bring what it opened into
// view, once, when the student opens it (not when it is drawn already open).
// Exports: useRevealOnOpen.

import { type RefObject, useEffect, useRef } from 'react';

export function useRevealOnOpen(target: RefObject<HTMLElement | null>, open: boolean): void {
  const wasOpen = useRef(open);
  useEffect(() => {
    if (open && !wasOpen.current) target.current?.scrollIntoView({ block: 'nearest' });
    wasOpen.current = open;
  }, [open, target]);
}
