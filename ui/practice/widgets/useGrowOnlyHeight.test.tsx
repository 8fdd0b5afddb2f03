// @vitest-environment jsdom
// A contained box keeps the height its tallest content needed: it grows when its text needs more
// lines (new text, or a narrower window), and never shrinks back while shown.
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { useRef } from 'react';
import { useGrowOnlyHeight } from './useGrowOnlyHeight';

// jsdom lays nothing out: each box reports the content height its text names, and its own
// height from the style the hook set (27 px by default, as the stylesheet starts it).
const BORDERS = 2;
function layOut(box: HTMLElement) {
  const own = () => (box.style.height ? Number.parseFloat(box.style.height) : 27 + BORDERS);
  Object.defineProperty(box, 'scrollHeight', { configurable: true, get: () => Number(box.dataset.content) });
  Object.defineProperty(box, 'offsetHeight', { configurable: true, get: own });
  Object.defineProperty(box, 'clientHeight', { configurable: true, get: () => own() - BORDERS });
}

function Box({ text, content }: { text: string; content: number }) {
  const box = useRef<HTMLParagraphElement>(null);
  useGrowOnlyHeight(box, text);
  return <p ref={(el) => { if (el) layOut(el); box.current = el; }} data-content={content}>{text}</p>;
}

afterEach(cleanup);

describe('useGrowOnlyHeight', () => {
  it.each([
    { name: 'content that fits leaves the stylesheet height', steps: [[27, 'a']], expected: '' },
    { name: 'taller content grows the box to it, borders included', steps: [[54, 'a']], expected: '56px' },
    { name: 'shorter content later keeps the taller height', steps: [[54, 'a'], [27, 'b']], expected: '56px' },
    { name: 'taller content after that grows it again', steps: [[54, 'a'], [27, 'b'], [81, 'c']], expected: '83px' },
    { name: 'the same text is not measured again', steps: [[27, 'a'], [54, 'a']], expected: '' },
  ] as const)('$name', ({ steps, expected }) => {
    const { container, rerender } = render(<Box text={steps[0][1]} content={steps[0][0]} />);
    for (const [content, text] of steps.slice(1)) rerender(<Box text={text} content={content} />);
    expect((container.firstChild as HTMLElement).style.height).toBe(expected);
  });

  it('measures again when the window is resized, since a narrower box wraps onto more lines', () => {
    const { container, rerender } = render(<Box text="a" content={27} />);
    rerender(<Box text="a" content={54} />);
    const box = container.firstChild as HTMLElement;
    expect(box.style.height).toBe('');
    act(() => {
      window.dispatchEvent(new Event('resize'));
    });
    expect(box.style.height).toBe('56px');
  });
});
