// Record types of the curriculum's content files: units, lessons, cards, exercises, practice sets.
// The content is data shipped with the application; these types are what the loader and the
// screens (journey, lesson, exercise frame, grading, quizzes) agree on.

import type { NoteSource } from '../../model/catalogues';

export type { Direction, NoteSource } from '../../model/catalogues';

/** Fields shared by everything the visibility rule filters. */
export interface Visibility {
  instruments?: string[];
  devOnly?: boolean;
}

// ---------------------------------------------------------------- cards

export interface Chip {
  ar: string;
  en?: string;
  glossAr?: string;
}

export interface ConceptCard extends Visibility {
  type: 'concept';
  textAr: string;
  chips?: Chip[];
}

export interface StaffCard extends Visibility, NoteSource {
  type: 'staff';
  showNoteNames?: boolean;
  showEasternNames?: boolean;
  showDegrees?: boolean;
  showIntervalArcs?: boolean;
  showJinsBrackets?: boolean;
  doubleBar?: boolean;
  captionAr?: string;
  calloutsAr?: string[];
}

/** A place to mark: the course by its Arabic name, the step (dastān) along it. */
export interface FretboardMark {
  course: string;
  dastan: number;
  labelAr: string;
}

export interface FretboardCard extends Visibility {
  type: 'fretboard';
  showLabels?: boolean;
  maxDastan?: number;
  marks?: FretboardMark[];
  calloutsAr?: string[];
}

export interface TreeLeaf {
  ar: string;
  en?: string;
}

export interface TreeCard extends Visibility {
  type: 'tree';
  rootAr: string;
  children: TreeLeaf[];
}

export interface TableCard extends Visibility {
  type: 'table';
  titleAr?: string;
  headersAr: string[];
  rows: string[][];
}

export interface AccidentalsCard extends Visibility {
  type: 'accidentals';
}

export interface DurationsCard extends Visibility {
  type: 'durations';
}

export interface EasternNamesCard extends Visibility {
  type: 'easternNames';
}

export interface RegistersCard extends Visibility {
  type: 'registers';
}

export type Card =
  | ConceptCard
  | StaffCard
  | FretboardCard
  | TreeCard
  | TableCard
  | AccidentalsCard
  | DurationsCard
  | EasternNamesCard
  | RegistersCard;

export type CardType = Card['type'];

// ---------------------------------------------------------------- exercises

interface ExerciseBase extends Visibility {
  id: string;
  titleAr: string;
  promptAr?: string;
  passScore?: number;
}

/** One place per note: the course by its Arabic name and the step (may be a half step, e.g. 1.5). */
export interface Fingering {
  course: string;
  dastan: number;
}

export interface MetronomeSetting {
  bpm: number;
  beatsPerNote: number;
  optional?: boolean;
}

/** A qanun lever setting: the course by its Arabic name, the shift in quarter tones. */
export interface MandalSetting {
  course: string;
  shift: number;
}

export interface PlayExercise extends ExerciseBase, NoteSource {
  type: 'play';
  fingering?: Fingering[];
  metronome?: MetronomeSetting;
  mandalPreset?: MandalSetting[];
}

export interface WriteExercise extends ExerciseBase {
  type: 'write';
  scaleId: string;
}

export interface Flashcard {
  id: string;
  frontAr: string;
  backAr: string;
  notes?: string[];
  instruments?: string[];
}

export interface FlashcardsExercise extends ExerciseBase {
  type: 'flashcards';
  cards: Flashcard[];
}

export interface FretboardQuizExercise extends ExerciseBase {
  type: 'fretboard-quiz';
  questions: string[];
}

export type Exercise = PlayExercise | WriteExercise | FlashcardsExercise | FretboardQuizExercise;

export type ExerciseType = Exercise['type'];

// ---------------------------------------------------------------- lessons, sets, units

export interface Lesson extends Visibility {
  id: string;
  unit: string;
  no: number;
  titleAr: string;
  subtitleAr?: string;
  /** Names of the reference pictures the lesson was written from; never shown. */
  source?: string[];
  draftAr?: string;
  cards: Card[];
  exercises: string[];
}

export interface PracticeItem extends Visibility {
  verb: string;
  exercise: string;
  textAr: string;
}

export interface PracticeSet {
  id: string;
  titleAr: string;
  items: PracticeItem[];
}

export interface Unit {
  id: string;
  titleAr: string;
  subtitleAr: string;
  lessons: Lesson[];
  exercises: Exercise[];
  practice: PracticeSet[];
}

/** A unit as written in its file: `practice` may be absent. */
export type UnitFile = Omit<Unit, 'practice'> & { practice?: PracticeSet[] };
