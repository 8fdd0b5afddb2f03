import { describe, expect, it } from 'vitest';
import type { AccidentalId } from '../../model/accidentals';
import { type SpelledNote, letters } from '../../model/notes';
import { nextNote, writeAnswer, writeProblems, writeScore, writeVerdicts } from './staffWriting';

/** Places the letters (Latin, with "#" or "b") one after another, as the palettes would. */
function write(answer: readonly SpelledNote[], spelled: string): SpelledNote[] {
  const placed: SpelledNote[] = [];
  for (const token of spelled.split(' ')) {
    const letter = letters.findIndex((l) => l.latin === token[0]);
    const accidental: AccidentalId = token[1] === '#' ? 'sharp' : token[1] === 'b' ? 'flat' : 'natural';
    placed.push(nextNote(placed, answer, letter, accidental));
  }
  return placed;
}

const reMajor = writeAnswer('major_re');

describe('nextNote', () => {
  it.each([
    ['the first note takes the answer’s octave', 'D', ['D4']],
    ['rising letters stay in the octave', 'D E F# G', ['D4', 'E4', 'F♯4', 'G4']],
    ['C after B goes up', 'A B C', ['A4', 'B4', 'C5']],
    ['C after C goes up', 'C C', ['C4', 'C5']],
    ['a falling letter goes up too', 'G E', ['G4', 'E5']],
  ])('%s', (_why, spelled, latin) => {
    expect(write(reMajor.notes, spelled).map((n) => n.latin)).toEqual(latin);
  });

  it('starts lower for a scale whose tonic is lower', () => {
    expect(write(writeAnswer('major_la').notes, 'A B C#').map((n) => n.latin)).toEqual(['A3', 'B3', 'C♯4']);
  });
});

describe('writeProblems', () => {
  it.each([
    ['the right scale', 'D E F# G A B C# D', []],
    ['no sharps', 'D E F G A B C D', [
      'الدرجة الثالثة في سلم ري الكبير تحتاج فا دييز',
      'الدرجة السابعة في سلم ري الكبير تحتاج دو دييز',
    ]],
    ['a skipped letter', 'D E G A B C# D E', [
      'الدرجة الثالثة يجب أن تكون فا، لا صول',
      'الدرجة الرابعة يجب أن تكون صول، لا لا',
      'الدرجة الخامسة يجب أن تكون لا، لا سي',
      'الدرجة السادسة يجب أن تكون سي، لا دو',
      'الدرجة السابعة يجب أن تكون دو، لا ري',
      'الدرجة الثامنة يجب أن تكون ري، لا مي',
    ]],
    ['a sharp where a natural belongs', 'D E F# G# A B C# D', ['الدرجة الرابعة في سلم ري الكبير تحتاج صول طبيعية بلا علامة']],
    ['missing degrees', 'D E F# G A B', ['الدرجة السابعة ناقصة', 'الدرجة الثامنة ناقصة']],
  ])('%s', (_why, spelled, problems) => {
    expect(writeProblems(write(reMajor.notes, spelled), reMajor.notes, reMajor.nameAr)).toEqual(problems);
  });
});

describe('scoring', () => {
  it('scores D major without sharps 75, with a wrong verdict on degrees 3 and 7', () => {
    const placed = write(reMajor.notes, 'D E F G A B C D');
    const problems = writeProblems(placed, reMajor.notes, reMajor.nameAr);
    expect(writeScore(problems.length, reMajor.notes.length)).toBe(75);
    const verdicts = writeVerdicts(placed, reMajor.notes);
    expect(verdicts.map((v) => v.outcome)).toEqual(['matched', 'matched', 'wrong', 'matched', 'matched', 'matched', 'wrong', 'matched']);
    expect(verdicts[2]).toEqual({ qIndex: reMajor.notes[2].qIndex, centsError: null, outcome: 'wrong' });
  });
});
