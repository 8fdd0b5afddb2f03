// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ScreenBoundary, TopBoundary } from './boundaries';

afterEach(cleanup);

let failing = new Set<string>();
let builds = 0;

function Screen({ id }: { id: string }) {
  builds += 1;
  if (failing.has(id)) throw new Error(`بطاقة ${id} تالفة`);
  return <p>lesson {id}</p>;
}

function boundaryAround(id: string, onBack = () => undefined) {
  return (
    <ScreenBoundary resetKey={`lesson:${id}`} where="lesson" onBack={onBack}>
      <Screen id={id} />
    </ScreenBoundary>
  );
}

describe('ScreenBoundary', () => {
  it('shows the error, clears it with the next lesson, and rebuilds on retry', () => {
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    failing = new Set(['l1']);
    const onBack = vi.fn();
    const { rerender } = render(boundaryAround('l1', onBack));
    expect(screen.getByRole('alert').textContent).toContain('تعذّر عرض هذا التمرين');
    expect(screen.getByText('بطاقة l1 تالفة')).toBeTruthy();
    fireEvent.click(screen.getByText('العودة'));
    expect(onBack).toHaveBeenCalledOnce();

    rerender(boundaryAround('l2', onBack));
    expect(screen.getByText('lesson l2')).toBeTruthy();

    rerender(boundaryAround('l1', onBack));
    expect(screen.getByRole('alert')).toBeTruthy();
    failing = new Set();
    builds = 0;
    fireEvent.click(screen.getByText('حاول مرة أخرى'));
    expect(screen.getByText('lesson l1')).toBeTruthy();
    expect(builds).toBeGreaterThan(0);
    quiet.mockRestore();
  });
});

describe('TopBoundary', () => {
  it('replaces everything with a plain right-to-left page', () => {
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    failing = new Set(['x']);
    render(<TopBoundary><Screen id="x" /></TopBoundary>);
    const page = screen.getByRole('alert');
    expect(page.getAttribute('dir')).toBe('rtl');
    expect(page.querySelector('h1')?.textContent).toBe('تعذّر تشغيل التطبيق');
    expect(page.textContent).toContain('بطاقة x تالفة');
    expect(page.textContent).toContain('تقدّمك محفوظ.');
    expect(page.querySelector('button')).toBeNull();
    quiet.mockRestore();
  });
});
