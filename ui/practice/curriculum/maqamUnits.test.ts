// The units past the first: every maqam taught with its cards and exercises, every play exercise
// playable where it is shown (inside the instrument's range, on places that exist, the fingering
// and the levers sounding the very notes asked for), and every mark and phrase a note of its maqam.
import { describe, expect, it } from 'vitest';
import { maqamById, maqamNotes, notesOf } from '../../model/catalogues';
import { instrumentById, stopsOf, type Instrument } from '../../model/instruments';
import { type SpelledNote, parseNote } from '../../model/notes';
import { normaliseUnit } from './curriculum';
import { shippedUnitFiles } from './shippedContent';
import type { Exercise, FlashcardsExercise, FretboardCard, Lesson, PlayExercise, StaffCard, Unit } from './types';
import { isVisible } from './visibility';

const units: Unit[] = shippedUnitFiles.filter((u) => u.id !== 'unit0').map(normaliseUnit).sort((a, b) => a.id.localeCompare(b.id));
const exercises = units.flatMap((u) => u.exercises);
const lessons = units.flatMap((u) => u.lessons);
const plays = exercises.filter((e): e is PlayExercise => e.type === 'play');
const lessonInstruments = ['oud', 'oud6', 'violin', 'qanun', 'voice'];
const stringed = ['oud', 'oud6', 'violin'];

const shownOn = (item: { instruments?: string[]; devOnly?: boolean }) => lessonInstruments.filter((id) => isVisible(item, id));
const exerciseById = (id: string) => exercises.find((e) => e.id === id);
/** Letter and accidental without the octave: the phrase may walk the maqam in any octave. */
const spelledName = (note: SpelledNote) => note.latin.replace(/-?\d+$/, '');
const lessonMaqam = (lesson: Lesson) => lesson.cards.find((c): c is StaffCard => c.type === 'staff' && c.maqamId !== undefined)?.maqamId;
const scaleOf = (lesson: Lesson, instrumentId: string) => lesson.exercises.map(exerciseById)
  .find((e): e is PlayExercise => e?.type === 'play' && e.maqamId !== undefined && isVisible(e, instrumentId));

/** Why a note cannot be played as the exercise asks on this instrument, or null when it can. */
function unplayable(exercise: PlayExercise, note: SpelledNote, i: number, instrument: Instrument): string | null {
  if (instrument.layout === 'none') {
    const [low, high] = [instrument.courses[0].open, instrument.courses[instrument.courses.length - 1].open];
    return note.qIndex >= low && note.qIndex <= high ? null : `${note.latin} outside the voice's range`;
  }
  if (instrument.layout === 'course') {
    // A qanun course is one natural note; a quarter or half tone comes from that course's lever.
    const course = instrument.courses.find((c) => { const open = parseNote(c.openSpec); return open.letter === note.letter && open.octave === note.octave; });
    if (!course) return `no course for ${note.latin}`;
    const shift = exercise.mandalPreset?.find((m) => m.course === course.nameAr)?.shift ?? 0;
    return course.open + shift === note.qIndex ? null : `${note.latin} needs the lever of ${course.nameAr}`;
  }
  if (stopsOf(note.qIndex, instrument).length === 0) return `${note.latin} not on ${instrument.id}`;
  const place = exercise.fingering?.[i];
  if (!place) return `no fingering for ${note.latin}`;
  const course = instrument.courses.find((c) => c.nameAr === place.course);
  if (!course || place.dastan < 0 || place.dastan > instrument.maxStep) return `no place ${place.course} ${place.dastan}`;
  return course.open + place.dastan * 2 === note.qIndex ? null : `${place.course} ${place.dastan} does not sound ${note.latin}`;
}

describe('the maqam units', () => {
  it('follow the first unit in order, each passing the content check with the others', () => {
    expect(units.map((u) => u.id)).toEqual(['unit1', 'unit2', 'unit3']);
  });

  it.each([
    { maqam: 'rast', unit: 'unit1' }, { maqam: 'bayati', unit: 'unit1' },
    { maqam: 'hijaz', unit: 'unit2' }, { maqam: 'nahawand', unit: 'unit2' },
    { maqam: 'kurd', unit: 'unit3' }, { maqam: 'ajam', unit: 'unit3' }, { maqam: 'saba', unit: 'unit3' }, { maqam: 'sikah', unit: 'unit3' },
  ])('teach maqam $maqam in $unit on every instrument', ({ maqam, unit }) => {
    const lesson = lessons.find((l) => l.unit === unit && lessonMaqam(l) === maqam);
    expect(lesson, maqam).toBeDefined();
    const cards = lesson!.cards;
    expect(cards.some((c) => c.type === 'concept' && c.instruments === undefined)).toBe(true);
    expect(cards.some((c) => c.type === 'staff' && c.maqamId === maqam && c.showJinsBrackets)).toBe(true);
    for (const id of stringed) expect(cards.filter((c) => c.type === 'fretboard' && isVisible(c, id)), id).toHaveLength(1);
    for (const id of ['qanun', 'voice']) expect(cards.some((c) => c.type === 'concept' && c.instruments?.includes(id)), id).toBe(true);
    const own = lesson!.exercises.map(exerciseById);
    for (const id of lessonInstruments) {
      const shown = own.filter((e): e is Exercise => e !== undefined && isVisible(e, id));
      expect(shown.map((e) => e.type === 'play' && e.maqamId === maqam), `${maqam} scale on ${id}`).toContain(true);
      expect(shown.map((e) => e.type === 'play' && e.notes !== undefined), `${maqam} phrase on ${id}`).toContain(true);
      expect(shown.map((e) => e.type), `${maqam} flashcards on ${id}`).toContain('flashcards');
    }
    const practice = units.find((u) => u.id === unit)!.practice.flatMap((s) => s.items.map((i) => i.exercise));
    for (const id of lessonInstruments) expect(practice.includes(scaleOf(lesson!, id)!.id), `${maqam} practised on ${id}`).toBe(true);
  });

  it('go up and come down where the instrument can: the qanun climbs only where the way down changes a lever', () => {
    for (const play of plays.filter((e) => e.maqamId !== undefined)) {
      const changes = maqamById(play.maqamId!).descending !== undefined;
      const expected = play.instruments?.includes('qanun') && changes ? 'ascending' : 'ascendingDescending';
      expect(play.direction, play.id).toBe(expected);
    }
  });

  it('ask only for notes every instrument that shows the exercise can play', () => {
    const problems = plays.flatMap((play) => shownOn(play).flatMap((id) => {
      const instrument = instrumentById(id);
      const notes = notesOf(play);
      const count = stringed.includes(id) && play.fingering?.length !== notes.length ? [`${play.id}: ${play.fingering?.length} places for ${notes.length} notes`] : [];
      return [...count, ...notes.flatMap((note, i) => {
        const why = unplayable(play, note, i, instrument);
        return why ? [`${play.id} on ${id}: ${why}`] : [];
      })];
    }));
    expect(problems).toEqual([]);
  });

  it('walk each maqam in its phrases with the notes of the maqam only', () => {
    for (const lesson of lessons) {
      const maqam = lessonMaqam(lesson);
      if (!maqam) continue;
      const names = new Set(notesOf({ maqamId: maqam, direction: 'ascendingDescending' }).map(spelledName));
      for (const play of lesson.exercises.map(exerciseById).filter((e): e is PlayExercise => e?.type === 'play' && e.notes !== undefined)) {
        const outside = notesOf(play).map(spelledName).filter((name) => !names.has(name));
        expect(outside, play.id).toEqual([]);
      }
    }
  });

  it('mark on each fingerboard the degrees of the maqam where the scale exercise plays them', () => {
    for (const lesson of lessons) {
      for (const card of lesson.cards.filter((c): c is FretboardCard => c.type === 'fretboard')) {
        for (const id of shownOn(card)) {
          const instrument = instrumentById(id);
          const scale = notesOf(scaleOf(lesson, id)!).slice(0, 8);
          const sounded = (card.marks ?? []).map((m) => {
            const course = instrument.courses.find((c) => c.nameAr === m.course);
            return course ? course.open + m.dastan * 2 : null;
          });
          expect(sounded, `${lesson.id} on ${id}`).toEqual(scale.map((n) => n.qIndex));
          expect(Math.max(...(card.marks ?? []).map((m) => m.dastan)), `${lesson.id} on ${id}`).toBeLessThanOrEqual(card.maxDastan ?? instrument.maxStep);
        }
      }
    }
  });

  it('name on each interval flashcard the interval its two notes sound', () => {
    const words: Record<number, string> = { 2: 'نصف تون', 3: 'ثلاثة أرباع التون', 4: 'تون', 6: 'تون ونصف' };
    const cards = exercises.filter((e): e is FlashcardsExercise => e.type === 'flashcards')
      .flatMap((e) => e.cards.map((c) => ({ ...c, exercise: e.id })))
      .filter((c) => c.frontAr.includes('البعد') && c.notes?.length === 2);
    expect(cards.length).toBeGreaterThan(0);
    for (const card of cards) {
      const [a, b] = card.notes!.map((n) => parseNote(n).qIndex);
      expect(card.backAr, `${card.exercise} ${card.id}`).toBe(`${words[b - a]}.`);
    }
  });

  it('start each maqam lesson\'s flashcards on the maqam\'s tonic', () => {
    for (const lesson of lessons) {
      const maqam = lessonMaqam(lesson);
      if (!maqam) continue;
      const cards = lesson.exercises.map(exerciseById).find((e): e is FlashcardsExercise => e?.type === 'flashcards')!;
      expect(cards.cards[0].notes, lesson.id).toEqual([maqamById(maqam).tonicSpec]);
      expect(maqamNotes(maqamById(maqam))[0].latin, lesson.id).toBe(parseNote(cards.cards[0].notes![0]).latin);
    }
  });
});
