import { describe, expect, it } from 'vitest';
import { instrumentById } from '../../model/instruments';
import { parseNote } from '../../model/notes';
import { frequencyOf } from '../../model/pitch';
import { freePlayPlace, freePlayReading } from './freePlayReading';

const q = (text: string) => parseNote(text).qIndex;

describe('freePlayPlace', () => {
  it.each([
    ['A3 on the oud at its lowest dastān', 'oud', 'arabic5', 'A3', { text: 'وتر صول — دستان ٢', oud: { course: 3, dastan: 2 } }],
    ['sīkāh on the oud between dastāns', 'oud', 'arabic5', 'Ed4', { text: 'وتر دو — بين الدستان ٣ والذي يليه', oud: { course: 4, dastan: 3.5 } }],
    ['below F2 there is no place on five courses', 'oud', 'arabic5', 'E2', null],
    ['the six-course tuning has F2 on its second course', 'oud', 'arabic6', 'F2', { text: 'وتر فا مفتوح', oud: { course: 1, dastan: 0 } }],
    ['the six-course tuning holds E2 on its sixth course', 'oud', 'arabic6', 'E2', { text: 'وتر دو الغليظ — دستان ٤', oud: { course: 0, dastan: 4 } }],
    ['below the sixth course there is no place', 'oud', 'arabic6', 'B1', null],
    ['the violin on its lowest course', 'violin', 'arabic6', 'A4', { text: 'وتر ري — الإصبع ٤ — الموضع الأول', stop: { course: 1, step: 7 } }],
    ['the qanun by course', 'qanun', 'arabic5', 'C4', { text: 'جوقة دو', stop: { course: 14, step: 0 } }],
    ['the voice has no places', 'voice', 'arabic5', 'C4', null],
    ['out of the violin’s reach', 'violin', 'arabic5', 'C3', null],
  ])('%s', (_why, id, tuningId, note, expected) => {
    expect(freePlayPlace(q(note), instrumentById(id), tuningId)).toEqual(expected);
  });
});

describe('freePlayReading', () => {
  it('names the nearest step and its offset under the reference pitch', () => {
    const reading = freePlayReading(frequencyOf(127, 442) * 2 ** (10 / 1200), 442, instrumentById('oud'), 'arabic5');
    expect(reading?.note.latin).toBe('E\u{1D133}4');
    expect(reading?.note.register).toBe('وسطى');
    expect(reading?.cents).toBeCloseTo(10, 6);
  });

  it('reads nothing from silence', () => {
    expect(freePlayReading(null, 440, instrumentById('oud'), 'arabic5')).toBeNull();
  });
});
