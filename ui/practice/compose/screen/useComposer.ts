// The composing screen's state and actions: recording a take, writing it as a melody, editing it
// with undo, playing it back, and saving it over or beside a stored melody.
// Exports: Phase, Composer, useComposer.

import { useEffect, useRef, useState } from 'react';
import { instrumentById, neutralAudioProfile } from '../../../model/instruments';
import type { Onset, PitchFrame } from '../../audio/audioEvents';
import {
  listen, playMelody, playTone, setInstrument, startListening, stopListening, stopMelody,
} from '../../audio/bridge';
import { useCaptureRecorder, usePracticeTimeMeter } from '../../audio/screenListeners';
import { progressStore } from '../../store/progressStore';
import { useSettings } from '../../widgets/useStore';
import { playbackNotes, pushUndo, saveMelody } from '../composeModel';
import type { Melody, Source } from '../melody';
import { fromStored } from '../melodyForms';
import type { SmoothingParams } from '../smoothing';
import { isSung, transcribeTake, type TakeFrame } from '../transcribe';

export type Phase = 'idle' | 'listening' | 'written';

interface Take {
  frames: PitchFrame[];
  onsets: Onset[];
  /** The tools dock's tempo when its metronome ran during the recording. */
  bpm: number | null;
}

// A take this quiet after this long means the microphone hears nothing at all.
const DEAF_AFTER_MS = 6000;
const DEAF_RMS = 0.004;
// A knob is written out this long after it last moved: a long take costs a large part of a second
// to transcribe, which on every step of a slider's drag would freeze the screen.
export const KNOB_SETTLE_MS = 200;
const ignore = () => undefined;

export function useComposer(melodyId: string | undefined) {
  const settings = useSettings();
  const instrument = instrumentById(settings.instrumentId);
  const recorder = useCaptureRecorder();
  const [source, setSourceState] = useState<Source>('oud');
  const [phase, setPhase] = useState<Phase>('idle');
  const [melody, setMelody] = useState<Melody | null>(null);
  const [undoStack, setUndoStack] = useState<Melody[]>([]);
  const [selected, setSelected] = useState<number | null>(null);
  const [name, setName] = useState('');
  const [editedId, setEditedId] = useState<string | null>(null);
  const [savedGone, setSavedGone] = useState(false);
  const [take, setTake] = useState<Take | null>(null);
  // The smoothed curve the melody was written from, drawn as it is rather than smoothed again.
  const [smoothedFrames, setSmoothedFrames] = useState<readonly TakeFrame[]>();
  const [silent, setSilent] = useState(false);
  const [micFailed, setMicFailed] = useState(false);
  const [produced, setProduced] = useState(false);
  const [curveOpen, setCurveOpen] = useState(false);
  const [changes, setChanges] = useState<Partial<SmoothingParams>>({});
  const recording = useRef(false);
  const metronomed = useRef(false);
  const playback = useRef(0);
  const knobTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  usePracticeTimeMeter(phase === 'listening');

  /** Writes the take out, keeping the smoothed curve with it; a pending knob change is superseded. */
  const write = (held: Take, from: Source, knobs: Partial<SmoothingParams>, smooth = settings.smoothHum) => {
    clearTimeout(knobTimer.current);
    const written = transcribeTake(held.frames, held.onsets, {
      source: from, bpm: held.bpm, refA4: settings.refA4, smooth: smooth && isSung(from), smoothingChanges: knobs, instrument,
    });
    setSmoothedFrames(written.smoothedFrames);
    return written.melody;
  };

  /** A new state of the melody, the old one kept for undo. */
  const replace = (next: Melody) => {
    if (melody) setUndoStack((stack) => pushUndo(stack, melody));
    setMelody(next);
  };

  // Whether the take yielded notes belongs to the latest reading of it, so that an empty melody
  // says "nothing heard" or "you deleted them all" truly after a new source or smoothing.
  const rewrite = (from: Source, knobs: Partial<SmoothingParams>, smooth?: boolean) => {
    if (!take) return;
    const written = write(take, from, knobs, smooth);
    replace(written);
    setProduced(written.notes.length > 0);
    setSelected(null);
  };

  const clearAll = () => {
    clearTimeout(knobTimer.current);
    setSmoothedFrames(undefined);
    setMelody(null);
    setEditedId(null);
    setUndoStack([]);
    setSelected(null);
    setSavedGone(false);
    setMicFailed(false);
    setSilent(false);
    setProduced(false);
    setTake(null);
  };

  const stopRecording = () => {
    recording.current = false;
    stopListening().catch(ignore);
    setInstrument(instrument).catch(ignore);
  };

  const record = () => {
    clearAll();
    recorder.clear();
    recorder.startCapture();
    metronomed.current = false;
    recording.current = true;
    setPhase('listening');
    setInstrument(source === 'oud' ? instrument : { audio: neutralAudioProfile }).catch(ignore);
    startListening(settings.inputDevice).catch(() => failMicrophone());
  };

  const failMicrophone = () => {
    if (!recording.current) return;
    stopRecording();
    recorder.endCapture();
    setMicFailed(true);
    setPhase('idle');
  };
  const failNow = useRef(failMicrophone);
  failNow.current = failMicrophone;

  const stop = () => {
    if (!recording.current) return;
    stopRecording();
    const { frames, onsets } = recorder.endCapture();
    const held: Take = { frames, onsets, bpm: metronomed.current ? settings.metronomeBpm : null };
    const written = write(held, source, changes);
    setTake(held);
    setMelody(written);
    setProduced(written.notes.length > 0);
    setPhase('written');
  };

  // While recording: a microphone that will not open, the tools dock's metronome, and a take
  // that stays silent.
  useEffect(() => {
    if (phase !== 'listening') return;
    let heard = 0;
    let loudest = 0;
    const stops = [
      listen('audio://status', (status) => {
        if (!status.listening && status.messageAr) failNow.current();
      }),
      listen('audio://metronome-tick', () => { metronomed.current = true; }),
      listen('audio://pitch-frame', (frame) => {
        heard += 1;
        loudest = Math.max(loudest, frame.rms);
      }),
    ];
    const timer = setTimeout(() => setSilent(heard === 0 || loudest <= DEAF_RMS), DEAF_AFTER_MS);
    return () => {
      clearTimeout(timer);
      stops.forEach((s) => s());
    };
  }, [phase]);

  const stopPlayback = () => {
    playback.current += 1;
    stopMelody().catch(ignore);
  };

  /** Plays the melody being edited, or another one; each press cancels the playback before it. */
  const play = async (tune: Melody | null = melody) => {
    if (!tune) return;
    stopPlayback();
    const mine = playback.current;
    const notes = playbackNotes(tune);
    if (await playMelody(notes).catch(() => true)) return;
    const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
    let at = 0;
    for (const n of notes) {
      await wait(n.atMillis - at);
      if (playback.current !== mine) return;
      at = n.atMillis;
      playTone(n.qIndex, n.millis).catch(ignore);
    }
  };

  // Leaving the screen ends the recording and the playback, and forgets a knob not yet written.
  useEffect(() => () => {
    if (recording.current) stopRecording();
    stopPlayback();
    clearTimeout(knobTimer.current);
  }, []);

  // The timer calls the rewrite of the latest render, which holds the latest take and melody.
  const rewriteNow = useRef(rewrite);
  rewriteNow.current = rewrite;

  // Opening a saved melody shows it as written, without a take.
  useEffect(() => {
    const saved = melodyId ? progressStore.melodyById(melodyId) : undefined;
    if (!saved) return;
    clearAll();
    setMelody(fromStored(saved));
    setName(saved.nameAr);
    setEditedId(saved.id);
    setPhase('written');
  }, [melodyId]);

  return {
    instrument, settings, source, phase, melody, undoStack, selected, name, editedId, savedGone, take, silent,
    micFailed, produced, curveOpen, changes, smoothedFrames,
    record, stop, play, setName, setCurveOpen,
    select: (index: number) => setSelected((current) => (current === index ? null : index)),
    chooseSource: (next: Source) => {
      setSourceState(next);
      rewrite(next, changes);
    },
    toggleSmoothing: () => {
      const smooth = !settings.smoothHum;
      progressStore.updateSettings({ smoothHum: smooth });
      rewrite(source, changes, smooth);
    },
    /** The knob's label follows at once; the melody is written again once the knob rests. */
    setKnob: (knobs: Partial<SmoothingParams>) => {
      setChanges(knobs);
      clearTimeout(knobTimer.current);
      knobTimer.current = setTimeout(() => rewriteNow.current(source, knobs, true), KNOB_SETTLE_MS);
    },
    edit: (change: (m: Melody) => Melody, keepSelection = true) => {
      if (!melody) return;
      const next = change(melody);
      if (next === melody) return;
      replace(next);
      if (!keepSelection) setSelected(null);
    },
    undo: () => {
      const previous = undoStack[undoStack.length - 1];
      if (!previous) return;
      setUndoStack(undoStack.slice(0, -1));
      setMelody(previous);
      setSelected(null);
    },
    save: (copy: boolean) => {
      if (!melody) return;
      const after = saveMelody(progressStore, melody, name, { editedId, savedGone }, copy);
      setEditedId(after.editedId);
      setSavedGone(after.savedGone);
    },
    newMelody: () => {
      stopPlayback();
      clearAll();
      setName('');
      setPhase('idle');
    },
    selectAt: (index: number | null) => setSelected(index),
  };
}

export type Composer = ReturnType<typeof useComposer>;
