// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setNumeralMode } from '../arabicText';
import { instrumentById, sixCourseOud } from '../instruments';
import { CourseDrawing } from './CourseDrawing';
import { InstrumentDrawing } from './InstrumentDrawing';
import { OudDrawing } from './OudDrawing';

afterEach(cleanup);

const texts = (root: Element, selector = 'text') => [...root.querySelectorAll(selector)].map((t) => t.textContent);

describe('OudDrawing', () => {
  it('is sized by courses and dastāns and labelled for screen readers', () => {
    render(<OudDrawing showLabels />);
    const svg = screen.getByRole('img', { name: 'لوحة أوتار العود وأماكن النغمات' });
    expect([svg.getAttribute('width'), svg.getAttribute('height')]).toEqual(['714', '290']);
    expect(texts(svg).slice(0, 10)).toEqual(['مطلق', '1', '2', '3', '4', '5', '6', '7', '8', '9']);
    expect(texts(svg)).toContain('دو# / ري♭');
    // The accidentals are drawn larger than the names around them, or "ري♭" reads "ريا".
    const label = [...svg.querySelectorAll('.cell-label')].find((t) => t.textContent === 'دو# / ري♭')!;
    expect([...label.querySelectorAll('tspan')].map((t) => [t.textContent, t.getAttribute('font-size')])).toEqual([['#', '1.45em'], ['♭', '1.45em']]);
    const lines = [...svg.querySelectorAll('line')];
    expect(lines.filter((l) => l.getAttribute('stroke') === '#8d7b6a').map((l) => l.getAttribute('stroke-width'))).toEqual(['3']);
  });

  it('reports a clicked or keyed cell with its note', () => {
    const onCell = vi.fn();
    render(<OudDrawing courses={sixCourseOud} highestDastan={5} onCell={onCell} />);
    expect(screen.getAllByRole('button')).toHaveLength(6 * 6);
    fireEvent.click(screen.getByRole('button', { name: 'دو دستان ٣' }));
    fireEvent.keyDown(screen.getByRole('button', { name: 'دو الغليظ دستان ٠' }), { key: 'Enter' });
    fireEvent.keyDown(screen.getByRole('button', { name: 'فا دستان ١' }), { key: ' ' });
    fireEvent.keyDown(screen.getByRole('button', { name: 'فا دستان ٢' }), { key: 'a' });
    expect(onCell.mock.calls).toEqual([
      [{ course: 5, dastan: 3 }, 126],
      [{ course: 0, dastan: 0 }, 72],
      [{ course: 1, dastan: 1 }, 84],
    ]);
  });

  it.each([
    { tone: undefined, fill: '#d9a441' },
    { tone: 'active' as const, fill: '#f0c46a' },
    { tone: 'correct' as const, fill: '#6fbf8e' },
    { tone: 'wrong' as const, fill: '#e07a5f' },
    { tone: 'ghost' as const, fill: '#5c4a3a' },
  ])('marks in tone $tone', ({ tone, fill }) => {
    const { container } = render(<OudDrawing marks={[{ course: 4, dastan: 3.5, tone, label: '٣' }]} />);
    const circles = container.querySelectorAll('.place-mark circle');
    expect(circles[0].getAttribute('fill')).toBe(fill);
    expect(circles[0].getAttribute('r')).toBe('14');
    expect(circles[1].getAttribute('stroke-dasharray')).toBe('3 3');
    expect(circles[0].getAttribute('cx')).toBe(String(74 + 4 * 62));
    expect(texts(container, '.place-mark text')).toEqual(['٣']);
  });

  it('draws no dashed outline on a whole dastān', () => {
    const { container } = render(<OudDrawing marks={[{ course: 3, dastan: 2 }]} />);
    expect(container.querySelectorAll('.place-mark circle')).toHaveLength(1);
  });
});

describe('InstrumentDrawing', () => {
  it('shows the violin in first position with fingers over the steps', () => {
    const onCell = vi.fn();
    render(<InstrumentDrawing instrument={instrumentById('violin')} showLabels onCell={onCell} />);
    const svg = screen.getByRole('group', { name: 'لوحة أوتار الكمنجة' });
    expect([svg.getAttribute('width'), svg.getAttribute('height')]).toEqual([String(78 + 8 * 62 + 24), String(36 + 4 * 48 + 34)]);
    expect(texts(svg)).toContain('الموضع الأول — الأصابع ١ إلى ٤');
    const header = [...svg.querySelectorAll('text')].filter((t) => t.getAttribute('y') === '22');
    expect(header.map((t) => [t.textContent, t.getAttribute('opacity')])).toEqual([
      ['مطلق', '1'], ['١', '0.45'], ['١', '1'], ['٢', '0.45'], ['٢', '1'], ['٣', '0.45'], ['٣', '1'], ['٤', '0.45'],
    ]);
    const dotted = [...svg.querySelectorAll('line')].filter((l) => l.getAttribute('stroke-dasharray') === '2 5');
    expect(dotted).toHaveLength(7);
    fireEvent.click(screen.getByRole('button', { name: 'لا نصف تون ٣' }));
    expect(onCell).toHaveBeenCalledWith({ course: 2, step: 3 }, 144);
  });

  it.each([
    { mode: 'arabic' as const, band: 'الموضع الأول — الأصابع ١ إلى ٤', header: ['مطلق', '١', '١', '٢'], cell: 'لا نصف تون ٣' },
    { mode: 'western' as const, band: 'الموضع الأول — الأصابع 1 إلى 4', header: ['مطلق', '1', '1', '2'], cell: 'لا نصف تون 3' },
  ])('numbers the violin board in $mode numerals', ({ mode, band, header, cell }) => {
    setNumeralMode(mode);
    try {
      render(<InstrumentDrawing instrument={instrumentById('violin')} onCell={() => {}} />);
      const svg = screen.getByRole('group', { name: 'لوحة أوتار الكمنجة' });
      expect(texts(svg, '.position-band text')).toEqual([band]);
      expect(texts(svg).slice(1, 5)).toEqual(header);
      expect(screen.getByRole('button', { name: cell })).toBeTruthy();
    } finally {
      setNumeralMode('arabic');
    }
  });

  it('marks stops in palette colours with radius 15', () => {
    const { container } = render(
      <InstrumentDrawing instrument={instrumentById('violin')} marks={[{ course: 1, step: 1.5, tone: 'correct' }]} />,
    );
    const circles = container.querySelectorAll('.place-mark circle');
    expect([circles[0].getAttribute('fill'), circles[0].getAttribute('r')]).toEqual(['#6fbf8e', '15']);
    expect(circles[1].getAttribute('stroke-dasharray')).toBe('3 3');
  });

  it('numbers an oud by dastān and draws nothing for the qanun or the voice', () => {
    const { container } = render(<InstrumentDrawing instrument={instrumentById('oud6')} highestStep={3} />);
    expect(texts(container).slice(0, 4)).toEqual(['مطلق', '1', '2', '3']);
    expect(container.querySelector('.position-band')).toBeNull();
    cleanup();
    for (const id of ['qanun', 'voice']) {
      const { container: empty } = render(<InstrumentDrawing instrument={instrumentById(id)} />);
      expect(empty.innerHTML).toBe('');
    }
  });
});

describe('CourseDrawing', () => {
  const qanun = instrumentById('qanun');

  it('lists the courses near the marked one, highest first, with levers', () => {
    const { container } = render(
      <CourseDrawing instrument={qanun} marks={[{ course: 11, tone: 'active' }]} levers={[{ course: 9, shift: -1 }]} />,
    );
    expect(screen.getByRole('img', { name: 'جوقات القانون' })).toBeTruthy();
    const rows = [...container.querySelectorAll('.course-row')];
    expect(rows.map((r) => r.getAttribute('data-course'))).toEqual(['14', '13', '12', '11', '10', '9', '8']);
    expect(texts(rows[0], 'text')).toEqual(['دو']);
    expect(container.querySelectorAll('.course-mark')).toHaveLength(1);
    expect(texts(container, '.course-lever text')).toEqual(['\u2212١']);
    // Bands alternate between the register groups: the bare octave and the قرار octave differ.
    expect(rows[0].querySelector('rect')!.getAttribute('fill')).not.toBe(rows[1].querySelector('rect')!.getAttribute('fill'));
  });

  it('lists every course when asked or when nothing is marked, and reports clicks', () => {
    const onCourse = vi.fn();
    const { container } = render(<CourseDrawing instrument={qanun} onCourse={onCourse} levers={[{ course: 9, shift: -1 }]} />);
    expect(container.querySelectorAll('.course-row')).toHaveLength(27);
    fireEvent.click(screen.getByRole('button', { name: 'جوقة دو' }));
    fireEvent.keyDown(screen.getByRole('button', { name: 'جوقة مي القرار' }), { key: 'Enter' });
    expect(onCourse.mock.calls).toEqual([[14, 120], [9, 103]]);
    cleanup();
    const all = render(<CourseDrawing instrument={qanun} marks={[{ course: 0 }]} showAll />);
    expect(all.container.querySelectorAll('.course-row')).toHaveLength(27);
  });

  it('draws nothing for an instrument without courses to list', () => {
    const { container } = render(<CourseDrawing instrument={instrumentById('oud')} />);
    expect(container.innerHTML).toBe('');
  });
});
