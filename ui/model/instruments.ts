// The instrument catalogue and where a note lies on each instrument, in Arabic words.
// Exports: Course, Instrument, AudioProfile, InstrumentSupport, Excitation, Layout,
// OudPosition, Stop, ViolinFingering, OudTuning, fiveCourseOud, sixCourseOud, violinCourses,
// qanunCourses, voiceMarkers, instruments, defaultInstrumentId, pickerInstrumentIds,
// neutralAudioProfile, oudTunings, defaultTuningId, tuningById, instrumentById,
// noteAtPosition, oudPositions, easiestOudPosition, stopsOf, liesOn, firstCourseStop,
// courseIndexByName, isQuarterStop, violinFinger, oudPositionText, stopText.

import { ordinalMasculine, localDigits } from './arabicText';
import { letters, parseNote } from './notes';
import type { StaffClef } from './staff';

export interface Course {
  /** 0 is the lowest course. */
  index: number;
  nameAr: string;
  openSpec: string;
  open: number;
}

export type Excitation = 'plucked' | 'bowed' | 'sung';
export type Layout = 'dastan' | 'position' | 'course' | 'none';

/** The detector limits handed to the Core, plus the grading's view of the instrument. */
export interface AudioProfile {
  minF0Hz: number;
  maxF0Hz: number;
  onsetFloor: number;
  onsetSensitivity: number;
  segmentToleranceCents: number;
  onsetsSeparateNotes: boolean;
  minConfidence?: number;
  minNoteSeconds?: number;
  measured: boolean;
  timingHonest: boolean;
}

export interface InstrumentSupport {
  lessons: boolean;
  tuner: boolean;
  freePlay: boolean;
}

export interface Instrument {
  id: string;
  nameAr: string;
  theNameAr: string;
  glossEn: string;
  excitation: Excitation;
  layout: Layout;
  stepNameAr: string;
  /** Highest step counted on a course, in half tones. */
  maxStep: number;
  courses: readonly Course[];
  /** How the instrument's exercises are written: the oud an octave above its sound. */
  staffClef: StaffClef;
  audio: AudioProfile;
  support: InstrumentSupport;
  available: boolean;
}

/** A place on the oud; a half-integer dastān is a quarter tone between two dastāns. */
export interface OudPosition {
  course: number;
  dastan: number;
}

/** A place on any instrument: half tones above the open course, fractional for quarter tones. */
export interface Stop {
  course: number;
  step: number;
}

export interface ViolinFingering {
  position: number;
  finger: number;
  extended: boolean;
}

export interface OudTuning {
  id: string;
  nameAr: string;
  courses: readonly Course[];
}

function coursesOf(list: readonly (readonly [string, string])[]): Course[] {
  return list.map(([nameAr, openSpec], index) => ({ index, nameAr, openSpec, open: parseNote(openSpec).qIndex }));
}

export const fiveCourseOud = coursesOf([['فا', 'F2'], ['لا', 'A2'], ['ري', 'D3'], ['صول', 'G3'], ['دو', 'C4']]);
export const sixCourseOud = coursesOf([['دو الغليظ', 'C2'], ...fiveCourseOud.map((c) => [c.nameAr, c.openSpec] as const)]);
export const violinCourses = coursesOf([['صول', 'G3'], ['ري', 'D4'], ['لا', 'A4'], ['مي', 'E5']]);
export const voiceMarkers = coursesOf([['أدنى مدى الصوت', 'E2'], ['أعلى مدى الصوت', 'C6']]);

const qanunRegisterWords: Readonly<Record<number, string>> = { 2: 'الغليظ', 3: 'القرار', 4: '', 5: 'الجواب' };

function qanunCourseList(): Course[] {
  const list: [string, string][] = [];
  for (let octave = 2; octave <= 5; octave++) {
    for (const letter of letters) {
      if (octave === 5 && letter.latin === 'B') break;
      const word = qanunRegisterWords[octave];
      list.push([word ? `${letter.solfege} ${word}` : letter.solfege, `${letter.latin}${octave}`]);
    }
  }
  return coursesOf(list);
}

// Every natural note from C2 to A5.
export const qanunCourses = qanunCourseList();

const oudAudio: AudioProfile = {
  minF0Hz: 55, maxF0Hz: 1200, onsetFloor: 40, onsetSensitivity: 1.6,
  segmentToleranceCents: 30, onsetsSeparateNotes: true, measured: true, timingHonest: true,
};

const oudSupport: InstrumentSupport = { lessons: true, tuner: true, freePlay: true };

export const instruments: readonly Instrument[] = [
  {
    id: 'oud', nameAr: 'عود', theNameAr: 'العود', glossEn: 'Oud', excitation: 'plucked', layout: 'dastan',
    stepNameAr: 'دستان', maxStep: 9, courses: fiveCourseOud, staffClef: 'treble8vb', audio: oudAudio, support: oudSupport, available: true,
  },
  {
    id: 'oud6', nameAr: 'عود بستة أوتار', theNameAr: 'العود بستة أوتار', glossEn: 'Oud', excitation: 'plucked', layout: 'dastan',
    stepNameAr: 'دستان', maxStep: 9, courses: sixCourseOud, staffClef: 'treble8vb', audio: oudAudio, support: oudSupport, available: true,
  },
  {
    id: 'violin', nameAr: 'كمنجة', theNameAr: 'الكمنجة', glossEn: 'Violin', excitation: 'bowed', layout: 'position',
    stepNameAr: 'نصف تون', maxStep: 7, courses: violinCourses, staffClef: 'treble',
    audio: {
      minF0Hz: 170, maxF0Hz: 3200, onsetFloor: 46, onsetSensitivity: 1.6,
      segmentToleranceCents: 42, onsetsSeparateNotes: false, measured: true, timingHonest: false,
    },
    support: { lessons: false, tuner: true, freePlay: true }, available: true,
  },
  {
    id: 'qanun', nameAr: 'قانون', theNameAr: 'القانون', glossEn: 'Qanun', excitation: 'plucked', layout: 'course',
    stepNameAr: 'جوقة', maxStep: 0, courses: qanunCourses, staffClef: 'treble',
    audio: {
      minF0Hz: 60, maxF0Hz: 1800, onsetFloor: 40, onsetSensitivity: 1.6,
      segmentToleranceCents: 30, onsetsSeparateNotes: true, measured: false, timingHonest: false,
    },
    support: { lessons: true, tuner: false, freePlay: false }, available: true,
  },
  {
    id: 'voice', nameAr: 'غناء', theNameAr: 'الغناء', glossEn: 'Voice', excitation: 'sung', layout: 'none',
    stepNameAr: 'درجة', maxStep: 0, courses: voiceMarkers, staffClef: 'treble',
    audio: {
      minF0Hz: 55, maxF0Hz: 1200, onsetFloor: 40, onsetSensitivity: 1.6,
      segmentToleranceCents: 35, onsetsSeparateNotes: false, minConfidence: 0.7, minNoteSeconds: 0.14,
      measured: false, timingHonest: false,
    },
    support: { lessons: true, tuner: false, freePlay: true }, available: true,
  },
];

export const defaultInstrumentId = 'oud';
export const pickerInstrumentIds: readonly string[] = ['oud', 'violin', 'qanun', 'voice'];

/** Sent to the Core when the composing screen listens to a voice. */
export const neutralAudioProfile = { minF0Hz: 55, maxF0Hz: 1200, onsetFloor: 40, onsetSensitivity: 1.6 } as const;

export const oudTunings: readonly OudTuning[] = [
  { id: 'arabic5', nameAr: 'عربي — ٥ أوتار', courses: fiveCourseOud },
  { id: 'arabic6', nameAr: 'عربي — ٦ أوتار (مع دو الغليظ)', courses: sixCourseOud },
];

export const defaultTuningId = 'arabic5';

/** The tuning of that id; an unknown id gives the default five-course tuning. */
export function tuningById(id: string | null | undefined): OudTuning {
  return oudTunings.find((t) => t.id === id) ?? oudTunings[0];
}

/** The courses the student plays: an oud's come from the tuning chosen, another instrument has its own. */
export function playedCourses(instrument: Instrument, tuningId: string | null | undefined): readonly Course[] {
  return instrument.layout === 'dastan' ? tuningById(tuningId).courses : instrument.courses;
}

/** The instrument of that id; an unknown id gives the oud, so stale settings keep working. */
export function instrumentById(id: string | null | undefined): Instrument {
  return instruments.find((i) => i.id === id) ?? instruments[0];
}

function courseAt(courses: readonly Course[], index: number): Course {
  const course = courses[index];
  if (!course) throw new Error(`وتر غير موجود: ${index}`);
  return course;
}

export function noteAtPosition(position: OudPosition, courses: readonly Course[] = fiveCourseOud): number {
  return courseAt(courses, position.course).open + Math.round(position.dastan * 2);
}

export function oudPositions(qIndex: number, courses: readonly Course[] = fiveCourseOud, highestDastan = 9): OudPosition[] {
  return stepsOnCourses(qIndex, courses, highestDastan).map(({ course, step }) => ({ course, dastan: step }));
}

export function easiestOudPosition(qIndex: number, courses: readonly Course[] = fiveCourseOud): OudPosition | null {
  let best: OudPosition | null = null;
  for (const position of oudPositions(qIndex, courses)) {
    if (!best || position.dastan < best.dastan) best = position;
  }
  return best;
}

function stepsOnCourses(qIndex: number, courses: readonly Course[], highest: number): Stop[] {
  const stops: Stop[] = [];
  courses.forEach((course, index) => {
    const step = (qIndex - course.open) / 2;
    if (step >= 0 && step <= highest) stops.push({ course: index, step });
  });
  return stops;
}

export function stopsOf(qIndex: number, instrument: Instrument, highestStep = instrument.maxStep): Stop[] {
  return stepsOnCourses(qIndex, instrument.courses, highestStep);
}

export function liesOn(qIndex: number, instrument: Instrument): boolean {
  return stopsOf(qIndex, instrument).length > 0;
}

export function firstCourseStop(qIndex: number, instrument: Instrument): Stop | null {
  return stopsOf(qIndex, instrument)[0] ?? null;
}

export function courseIndexByName(name: string, instrument: Instrument): number {
  return instrument.courses.findIndex((c) => c.nameAr === name);
}

export function isQuarterStop(place: Stop | OudPosition): boolean {
  const step = 'step' in place ? place.step : place.dastan;
  return Math.abs(step - Math.round(step)) > 1e-9;
}

export function violinFinger(step: number, position = 1): ViolinFingering | null {
  if (step === 0 && position === 1) return { position, finger: 0, extended: false };
  const n = step - 2 * (position - 1);
  if (n <= 0 || n > 8) return null;
  return { position, finger: Math.min(4, Math.ceil(n / 2)), extended: !Number.isInteger(n) || n % 2 === 1 };
}

function betweenDastans(name: string, step: number): string {
  return `وتر ${name} — بين الدستان ${localDigits(String(Math.floor(step)))} والذي يليه`;
}

export function oudPositionText(position: OudPosition, courses: readonly Course[] = fiveCourseOud): string {
  const name = courseAt(courses, position.course).nameAr;
  if (position.dastan === 0) return `وتر ${name} مفتوح`;
  if (isQuarterStop(position)) return betweenDastans(name, position.dastan);
  return `وتر ${name} — دستان ${localDigits(String(position.dastan))}`;
}

function positionStopText(name: string, stop: Stop): string {
  const fingering = violinFinger(stop.step) ?? violinFinger(Math.floor(stop.step));
  if (!fingering) return `وتر ${name}`;
  const text = `وتر ${name} — الإصبع ${localDigits(String(fingering.finger))} — الموضع ${ordinalMasculine(fingering.position)}`;
  return isQuarterStop(stop) ? `${text} — منخفضاً (ربع تون)` : text;
}

export function stopText(stop: Stop, instrument: Instrument): string {
  if (instrument.layout === 'none') return '';
  const name = courseAt(instrument.courses, stop.course).nameAr;
  if (instrument.layout === 'course') return `جوقة ${name}`;
  if (stop.step === 0) return `وتر ${name} مفتوح`;
  if (instrument.layout === 'position') return positionStopText(name, stop);
  if (isQuarterStop(stop)) return betweenDastans(name, stop.step);
  return `وتر ${name} — ${instrument.stepNameAr} ${localDigits(String(stop.step))}`;
}
