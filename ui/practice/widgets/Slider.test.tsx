// @vitest-environment jsdom
// Arrow keys on a slider, left to right and right to left: the value moves the way the thumb does.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Slider } from './Slider';

afterEach(cleanup);

describe('Slider', () => {
  it.each([
    // direction, key, value, expected value (undefined: unchanged)
    ['rtl', 'ArrowLeft', 440, 441],
    ['rtl', 'ArrowRight', 440, 439],
    ['ltr', 'ArrowLeft', 440, 439],
    ['ltr', 'ArrowRight', 440, 441],
    ['rtl', 'ArrowLeft', 465, undefined],
    ['rtl', 'ArrowRight', 415, undefined],
  ] as const)('%s %s from %d gives %s', (dir, key, value, expected) => {
    const onChange = vi.fn();
    render(<div dir={dir}><Slider label="نغمة" name="refA4" min={415} max={465} value={value} onChange={onChange} /></div>);
    const handled = !fireEvent.keyDown(screen.getByRole('slider'), { key });
    if (expected === undefined) expect(onChange).not.toHaveBeenCalled();
    else expect(onChange).toHaveBeenCalledWith(expected);
    // Handled here, so the engine's own (possibly reversed) step never adds to it.
    expect(handled).toBe(true);
  });

  it('leaves vertical arrows to the engine', () => {
    const onChange = vi.fn();
    render(<div dir="rtl"><Slider label="نغمة" name="refA4" min={415} max={465} value={440} onChange={onChange} /></div>);
    expect(fireEvent.keyDown(screen.getByRole('slider'), { key: 'ArrowUp' })).toBe(true);
    expect(onChange).not.toHaveBeenCalled();
  });
});
