// Generated units: every field of the unit's shape, filled with known names, hostile texts and
// odd numbers. The content check reports problems and never throws, whatever the unit holds.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { ajnas, maqamat, scales } from '../../model/catalogues';
import { instruments } from '../../model/instruments';
import { checkUnit, reportProblems } from './contentCheck';
import { loadCurriculum, normaliseUnit } from './curriculum';
import type { Card, Exercise, Lesson, PracticeSet, UnitFile } from './types';

// Known names half of the time, so that the deeper checks are reached; any text otherwise.
const nameFrom = (known: readonly string[]) => fc.oneof(fc.constantFrom(...known), fc.string({ maxLength: 12 }));
const idText = fc.oneof(fc.constantFrom('e1', 'e2', 'p', 'q', '__proto__', 'constructor', ''), fc.string({ maxLength: 6 }));
const instrumentId = nameFrom(instruments.map((i) => i.id));
const courseName = nameFrom(instruments.flatMap((i) => i.courses.map((c) => c.nameAr)));
const noteName = fc.oneof(fc.constantFrom('C4', 'Ed4', 'G3', 'A#5', 'Bb-1', 'H9', 'C99999', ''), fc.string({ maxLength: 5 }));
const oddNumber = fc.oneof(fc.double(), fc.integer({ min: -5, max: 12 }), fc.constantFrom(0.5, 1.5, -0));
const text = fc.string({ maxLength: 8 });

const visibility = { instruments: fc.array(instrumentId, { maxLength: 3 }), devOnly: fc.boolean() };
const noteSource = {
  scaleId: nameFrom(scales.map((s) => s.id)), maqamId: nameFrom(maqamat.map((m) => m.id)),
  jinsId: nameFrom(ajnas.map((j) => j.id)), jinsTonic: noteName, notes: fc.array(noteName, { maxLength: 4 }),
  octaveShift: oddNumber, direction: fc.constantFrom('ascending', 'descending'),
};

const card: fc.Arbitrary<Card> = fc.oneof(
  fc.record({ type: fc.constant('concept'), textAr: text, ...visibility }, { requiredKeys: ['type', 'textAr'] }),
  fc.record({ type: fc.constant('staff'), ...noteSource, ...visibility }, { requiredKeys: ['type'] }),
  fc.record({ type: fc.constant('tree'), rootAr: text, children: fc.array(fc.record({ ar: text })), ...visibility },
    { requiredKeys: ['type', 'rootAr', 'children'] }),
  fc.record({ type: fc.constantFrom('accidentals', 'durations', 'easternNames', 'registers'), ...visibility },
    { requiredKeys: ['type'] }),
) as fc.Arbitrary<Card>;

const base = { id: idText, titleAr: text, promptAr: text, passScore: oddNumber, ...visibility };
const exercise: fc.Arbitrary<Exercise> = fc.oneof(
  fc.record({
    type: fc.constant('play'), ...base, ...noteSource,
    fingering: fc.array(fc.record({ course: courseName, dastan: oddNumber }), { maxLength: 3 }),
    metronome: fc.record({ bpm: oddNumber, beatsPerNote: oddNumber, optional: fc.boolean() }),
    mandalPreset: fc.array(fc.record({ course: courseName, shift: oddNumber }), { maxLength: 3 }),
  }, { requiredKeys: ['type', 'id', 'titleAr'] }),
  fc.record({ type: fc.constant('write'), ...base, scaleId: nameFrom(scales.map((s) => s.id)) },
    { requiredKeys: ['type', 'id', 'titleAr', 'scaleId'] }),
  fc.record({
    type: fc.constant('flashcards'), ...base,
    cards: fc.array(fc.record({ id: idText, frontAr: text, backAr: text, notes: fc.array(noteName), instruments: fc.array(instrumentId) },
      { requiredKeys: ['id', 'frontAr', 'backAr'] }), { maxLength: 3 }),
  }, { requiredKeys: ['type', 'id', 'titleAr', 'cards'] }),
  fc.record({ type: fc.constant('fretboard-quiz'), ...base, questions: fc.array(noteName, { maxLength: 5 }) },
    { requiredKeys: ['type', 'id', 'titleAr', 'questions'] }),
) as fc.Arbitrary<Exercise>;

const lesson: fc.Arbitrary<Lesson> = fc.record({
  id: idText, unit: text, no: oddNumber, titleAr: text, subtitleAr: text, source: fc.array(text), draftAr: text,
  cards: fc.array(card, { maxLength: 4 }), exercises: fc.array(idText, { maxLength: 4 }), ...visibility,
}, { requiredKeys: ['id', 'unit', 'no', 'titleAr', 'cards', 'exercises'] });

const practiceSet: fc.Arbitrary<PracticeSet> = fc.record({
  id: idText, titleAr: text,
  items: fc.array(fc.record({ verb: text, exercise: idText, textAr: text, ...visibility }, { requiredKeys: ['verb', 'exercise', 'textAr'] }), { maxLength: 3 }),
});

const unitFile: fc.Arbitrary<UnitFile> = fc.record({
  id: idText, titleAr: text, subtitleAr: text,
  lessons: fc.array(lesson, { maxLength: 3 }), exercises: fc.array(exercise, { maxLength: 4 }),
  practice: fc.array(practiceSet, { maxLength: 2 }),
}, { requiredKeys: ['id', 'titleAr', 'subtitleAr', 'lessons', 'exercises'] });

describe('the content check on generated units', () => {
  it('never throws, and reports each problem as a line of the unit', () => {
    fc.assert(fc.property(unitFile, (file) => {
      const problems = checkUnit(normaliseUnit(file));
      for (const line of problems) expect(line.startsWith(`[${file.id}] `)).toBe(true);
      const logged: string[] = [];
      reportProblems(problems, (t) => logged.push(t));
      expect(logged.length).toBe(problems.length > 0 ? 1 : 0);
    }), { numRuns: 400 });
  });

  it('loads any set of generated units without stopping', () => {
    fc.assert(fc.property(fc.array(unitFile, { maxLength: 3 }), (files) => {
      expect(loadCurriculum(files, () => {}).length).toBe(files.length);
    }), { numRuns: 100 });
  });

  it('finds an exercise that nothing reaches, whatever else is wrong', () => {
    fc.assert(fc.property(unitFile, exercise, (file, stray) => {
      const orphan = { ...stray, id: `orphan-${file.exercises.length}`, devOnly: false } as Exercise;
      const problems = checkUnit(normaliseUnit({ ...file, exercises: [...file.exercises, orphan] }));
      expect(problems).toContain(`[${file.id}] تمرين لا يصل إليه أحد: ${orphan.id}`);
    }), { numRuns: 100 });
  });
});
