// Keeps a box of fixed, contained size (contain: strict, a height set in CSS) as tall as its
// content needs, never shrinking while it is shown. A box contained this way repaints alone when
// its text changes; one sized by its content lays out and repaints the whole scrolling screen.
// Exports: useGrowOnlyHeight.

import { type RefObject, useEffect, useLayoutEffect } from 'react';

function growToContent(element: HTMLElement | null): void {
  if (!element || element.scrollHeight <= element.clientHeight) return;
  const borders = element.offsetHeight - element.clientHeight;
  element.style.height = `${element.scrollHeight + borders}px`;
}

/**
 * Measured when `shape` (what decides the content's height) changes and when the window is
 * resized, since a narrower box wraps its text onto more lines; measuring lays the page out at
 * once, so not on every render.
 */
export function useGrowOnlyHeight(box: RefObject<HTMLElement | null>, shape: string): void {
  useLayoutEffect(() => growToContent(box.current), [box, shape]);
  useEffect(() => {
    const onResize = () => growToContent(box.current);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, [box]);
}
