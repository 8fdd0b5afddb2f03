import { describe, expect, it } from 'vitest';
import { instrumentById } from '../../model/instruments';
import { parseNote } from '../../model/notes';
import { frequencyOf } from '../../model/pitch';
import { freePlayPlace, freePlayReading } from './freePlayReading';

const q = (text: string) => parseNote(text).qIndex;

describe('freePlayPlace', () => {
  it.each([
    ['A3 on the oud at its lowest dastān', 'oud', 'A3', { text: 'وتر صول — دستان ٢', oud: { course: 3, dastan: 2 } }],
    ['sīkāh on the oud between dastāns', 'oud', 'Ed4', { text: 'وتر دو — بين الدستان ٣ والذي يليه', oud: { course: 4, dastan: 3.5 } }],
    ['the six-course oud still uses the five courses', 'oud6', 'F2', { text: 'وتر فا مفتوح', oud: { course: 0, dastan: 0 } }],
    ['below F2 there is no place on the oud', 'oud6', 'E2', null],
    ['the violin on its lowest course', 'violin', 'A4', { text: 'وتر ري — الإصبع ٤ — الموضع الأول', stop: { course: 1, step: 7 } }],
    ['the qanun by course', 'qanun', 'C4', { text: 'جوقة دو', stop: { course: 14, step: 0 } }],
    ['the voice has no places', 'voice', 'C4', null],
    ['out of the violin’s reach', 'violin', 'C3', null],
  ])('%s', (_why, id, note, expected) => {
    expect(freePlayPlace(q(note), instrumentById(id))).toEqual(expected);
  });
});

describe('freePlayReading', () => {
  it('names the nearest step and its offset under the reference pitch', () => {
    const reading = freePlayReading(frequencyOf(127, 442) * 2 ** (10 / 1200), 442, instrumentById('oud'));
    expect(reading?.note.latin).toBe('E\u{1D133}4');
    expect(reading?.note.register).toBe('وسطى');
    expect(reading?.cents).toBeCloseTo(10, 6);
  });

  it('reads nothing from silence', () => {
    expect(freePlayReading(null, 440, instrumentById('oud'))).toBeNull();
  });
});
