// The shapes of what the progress store keeps: the saved record, its backup and the screens all
// read these, so they live apart from the store's behaviour.
import type { ReviewRecord } from './review';
import type { PracticeSession } from './practiceLog';

export type LessonStatus = 'todo' | 'inProgress' | 'done';
export interface LessonRecord {
  status: LessonStatus;
  completedAt: string | null;
}

export interface Verdict {
  qIndex: number;
  centsError: number | null;
  outcome: string;
}

export interface Attempt {
  id: number;
  exerciseId: string;
  instrumentId?: string;
  startedAt: string;
  score: number;
  passed: boolean;
  verdicts: Verdict[];
}

export interface MelodyNote {
  q: number;
  beats: number;
  rest: boolean;
  seconds: number;
  edited: boolean;
  cents: number;
  conf: number;
}

export interface Melody {
  id: string;
  createdAt: string;
  editedAt?: string;
  nameAr: string;
  bpm: number;
  notes: MelodyNote[];
}

export interface VoiceRange {
  low: number;
  high: number;
  refA4: number;
}

export type Digits = 'arabic' | 'western';

export interface Settings {
  refA4: number;
  instrumentId: string;
  tuningId: string;
  voiceRange: VoiceRange | null;
  inputDevice: string | null;
  latencyMs: number;
  digits: Digits;
  metronomeBpm: number;
  reducedMotion: boolean;
  mirror: boolean;
  mirrorSize: number;
  zoomReach: number;
  zoomShown: boolean;
  dockX: number;
  dockY: number;
  smoothHum: boolean;
  usageLog: boolean;
  usageFrames: boolean;
}

export interface ProgressStore {
  lessons: Record<string, LessonRecord>;
  attempts: Attempt[];
  melodies: Melody[];
  srs: Record<string, ReviewRecord>;
  settings: Settings;
  sessions: PracticeSession[];
}
