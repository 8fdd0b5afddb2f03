// @vitest-environment jsdom
// Cards that depend on the instrument or on content that may be wrong.
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { setNumeralMode } from '../../../model/arabicText';
import { instrumentById } from '../../../model/instruments';
import type { Card, FretboardCard } from '../types';
import { CardView } from './CardView';
import { easternNameRows } from './referenceCards';

afterEach(cleanup);

const marks: FretboardCard['marks'] = [
  { course: 'لا', dastan: 3, labelAr: '١' },
  { course: 'ري', dastan: 0, labelAr: '٢' },
  { course: 'مي', dastan: 2, labelAr: '٣' },
];
const board: Card = { type: 'fretboard', maxDastan: 4, marks, calloutsAr: ['ملاحظة'] };

const labels = () => [...document.querySelectorAll('.place-mark text')].map((t) => t.textContent);

describe('CardView', () => {
  it('shows a staff whose notes cannot be built as a warning in that card only', () => {
    render(<CardView card={{ type: 'staff', scaleId: 'major_mi', showNoteNames: true }} instrument={instrumentById('oud')} />);
    expect(screen.getByRole('alert').textContent).toBe('سلم غير معروف: major_mi');
  });

  it.each([
    ['oud', 'oud-drawing', ['١', '٢']],
    ['oud6', 'oud-drawing', ['١', '٢']],
    ['violin', 'instrument-drawing', ['١', '٢', '٣']],
  ])('places the marks by course name on the board of %s', (id, drawing, expected) => {
    render(<CardView card={board} instrument={instrumentById(id)} />);
    expect(document.querySelectorAll(`svg.${drawing}`)).toHaveLength(1);
    expect(labels()).toEqual(expected);
    expect(screen.getByText('ملاحظة')).toBeTruthy();
  });

  it.each(['qanun', 'voice'])('draws no board for the %s, only the callouts', (id) => {
    render(<CardView card={board} instrument={instrumentById(id)} />);
    expect(document.querySelector('svg')).toBeNull();
    expect(screen.getByText('ملاحظة')).toBeTruthy();
  });

  it('lists the registers and the accidentals in their groups', () => {
    render(<CardView card={{ type: 'registers' }} instrument={instrumentById('oud')} />);
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['الغليظF2', 'القرارD3', 'الوسطىC4', 'الجوابC5', 'الحادC6']);
    cleanup();
    render(<CardView card={{ type: 'accidentals' }} instrument={instrumentById('oud')} />);
    expect(screen.getAllByRole('heading').map((h) => h.textContent)).toEqual(['علامات الرفع', 'علامات الخفض', 'علامة الإلغاء']);
    expect(document.querySelectorAll('.accidental-row')).toHaveLength(9);
  });

  it.each([
    { mode: 'arabic' as const, sizes: ['+١/٤ تون', '+٣/٤ تون', '\u2212١ تون'] },
    { mode: 'western' as const, sizes: ['+1/4 تون', '+3/4 تون', '\u22121 تون'] },
  ])('writes the accidentals\' sizes in $mode numerals', ({ mode, sizes }) => {
    setNumeralMode(mode);
    try {
      render(<CardView card={{ type: 'accidentals' }} instrument={instrumentById('oud')} />);
      const shown = [...document.querySelectorAll('.accidental-row .muted')].map((s) => s.textContent);
      expect(shown).toEqual(expect.arrayContaining(sizes));
    } finally {
      setNumeralMode('arabic');
    }
  });
});

describe('easternNameRows', () => {
  it('names rast from its tonic, so the octave reads kirdan', () => {
    expect(easternNameRows()).toEqual([
      ['دو', 'راست', 'C4'], ['ري', 'دوكاه', 'D4'], ['مي نصف بيمول', 'سيكاه', 'E\u{1D133}4'], ['فا', 'جهاركاه', 'F4'],
      ['صول', 'نوا', 'G4'], ['لا', 'حسيني', 'A4'], ['سي نصف بيمول', 'أوج', 'B\u{1D133}4'], ['دو', 'كردان', 'C5'],
    ]);
  });
});
