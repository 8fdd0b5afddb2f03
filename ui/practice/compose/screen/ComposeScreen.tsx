// The composing screen: record a tune from the oud, a hum or a song, see it written with quarter
// tones, correct it note by note with undo, save it, play it back, move melodies between devices,
// and open any saved one for editing or practice.
// Exports: ComposeScreen.

import { useMemo } from 'react';
import { formatNumber } from '../../../model/arabicText';
import { identifyJins } from '../../../model/catalogues';
import { durationCode } from '../../../model/durations';
import { defaultSpelling, solfegeWithAccidental, spellSequence } from '../../../model/notes';
import { StaffView } from '../../../model/views/StaffView';
import { hasCore } from '../../audio/bridge';
import { backupFileName } from '../../store/backup';
import { progressStore } from '../../store/progressStore';
import { translate } from '../../strings';
import { PageHead } from '../../widgets/PageHead';
import type { ScreenProps } from '../../widgets/screenProps';
import { saveTextFile } from '../../widgets/fileTransfer';
import { beatCountPhrase, melodyBeats } from '../composeModel';
import type { Source } from '../melody';
import { changeTempo, fitsRange, shiftOctaves } from '../melodyEdit';
import { tripletGroups } from '../rhythm';
import { sourceConfig } from '../transcribe';
import { CurveCard, SmoothingCard } from './CurveCards';
import { FixCard } from './FixCard';
import { SavedList, ShareCard } from './SavedCards';
import { type Composer, useComposer } from './useComposer';
import './compose.css';

const sources: readonly Source[] = ['oud', 'voice', 'song'];

function sourceLabel(source: Source, composer: Composer): string {
  if (source === 'oud') return translate('compose.source.instrument', { name: composer.instrument.theNameAr });
  return translate(`compose.source.${source}`);
}

function sourceHelp(composer: Composer): string {
  const { source, instrument } = composer;
  if (source === 'voice') return translate('compose.source.voiceHelp');
  if (source === 'song') return translate('compose.source.songHelp');
  if (instrument.excitation === 'bowed') return translate('compose.source.bowedHelp', { name: instrument.theNameAr });
  return translate('compose.source.pluckedHelp');
}

function SourceCard({ composer }: { composer: Composer }) {
  const recording = composer.phase === 'listening';
  const tolerance = sourceConfig(composer.source, composer.instrument).segmentToleranceCents;
  return (
    <section className="card source-card" data-card="source">
      <h2>{translate('compose.sourceTitle')}</h2>
      <div className="row wrap">
        {sources.map((source) => (
          <button key={source} type="button" data-source={source} disabled={recording}
            className={source === composer.source ? 'primary' : undefined} aria-pressed={source === composer.source}
            onClick={() => composer.chooseSource(source)}>
            {sourceLabel(source, composer)}
          </button>
        ))}
      </div>
      <p className="muted">{sourceHelp(composer)}</p>
      <p className="muted heard-as">{translate('compose.heardAs', { cents: formatNumber(tolerance) })}</p>
    </section>
  );
}

function RecordRow({ composer }: { composer: Composer }) {
  const { melody, phase } = composer;
  const recording = phase === 'listening';
  const shift = (octaves: number) => composer.edit((m) => shiftOctaves(m, octaves));
  return (
    <div className="row wrap record-row">
      {recording
        ? <button type="button" className="record stop" onClick={composer.stop}>{`■ ${translate('compose.stop')}`}</button>
        : <button type="button" className="record primary" onClick={composer.record}>{`🎙 ${translate('compose.record')}`}</button>}
      {melody && !recording && (
        <>
          <button type="button" data-action="play" onClick={() => void composer.play()}>{`▶ ${translate('compose.play')}`}</button>
          <button type="button" data-action="octaveUp" disabled={!fitsRange(melody, 1)} onClick={() => shift(1)}>{`↑ ${translate('compose.octaveUp')}`}</button>
          <button type="button" data-action="octaveDown" disabled={!fitsRange(melody, -1)} onClick={() => shift(-1)}>{`↓ ${translate('compose.octaveDown')}`}</button>
        </>
      )}
    </div>
  );
}

function Notices({ composer }: { composer: Composer }) {
  const { melody, phase } = composer;
  return (
    <>
      {phase === 'listening' && composer.silent && <div className="notice warning deaf" role="alert">{translate('compose.deaf')}</div>}
      {phase === 'listening' && <section className="card listening-panel" role="status">{translate('compose.listening')}</section>}
      {composer.micFailed && <div className="notice warning" role="alert">{translate('compose.micFailed')}</div>}
      {melody && melody.notes.length === 0 && (
        <div className="notice" role="status">{translate(composer.produced ? 'compose.allDeleted' : 'compose.nothingHeard')}</div>
      )}
    </>
  );
}

function JinsLine({ composer }: { composer: Composer }) {
  const match = useMemo(() => (composer.melody ? identifyJins(composer.melody.notes) : null), [composer.melody]);
  if (!match) return null;
  const tonic = solfegeWithAccidental(defaultSpelling(120 + match.tonicPitchClass));
  return <p className="jins-line">{translate('compose.jins', { name: match.jins.nameAr, tonic })}</p>;
}

function StaffCard({ composer }: { composer: Composer }) {
  const notes = composer.melody?.notes ?? [];
  const spelled = useMemo(() => spellSequence(notes.map((n) => n.qIndex)), [notes]);
  return (
    <section className="card staff-card" data-card="staff">
      <p className="muted">{translate('compose.disclaimer')}</p>
      <StaffView notes={spelled} durations={notes.map((n) => durationCode(n.beats, n.rest, n.tuplet ?? false))}
        tuplets={tripletGroups(notes)} activeIndex={composer.selected} doubleBar />
    </section>
  );
}

function TempoCard({ composer }: { composer: Composer }) {
  const { melody } = composer;
  if (!melody) return null;
  const change = (by: number) => composer.edit((m) => changeTempo(m, m.bpm + by));
  return (
    <section className="card tempo-card" data-card="tempo">
      <h2>{translate('compose.tempo')}</h2>
      <div className="row tempo-row">
        <button type="button" aria-label="−" onClick={() => change(-4)}>−</button>
        <span className="tempo-value">{formatNumber(melody.bpm)}</span>
        <button type="button" aria-label="+" onClick={() => change(4)}>+</button>
        <span className="muted total-beats">{beatCountPhrase(melodyBeats(melody))}</span>
      </div>
      {melody.bpmGuessed && <p className="muted tempo-guessed">{translate('compose.tempoGuessed')}</p>}
    </section>
  );
}

function SaveCard({ composer }: { composer: Composer }) {
  const editing = composer.editedId !== null;
  const savedName = editing ? progressStore.melodyById(composer.editedId as string)?.nameAr : undefined;
  return (
    <section className="card save-card" data-card="save">
      <h2>{translate('compose.save')}</h2>
      {editing && <p className="muted editing">{translate('compose.editing', { name: savedName || composer.name.trim() || translate('compose.untitled') })}</p>}
      {composer.savedGone && <div className="notice warning saved-gone" role="status">{translate('compose.savedGone')}</div>}
      <div className="row wrap">
        <input type="text" className="melody-name" value={composer.name} placeholder={translate('compose.namePlaceholder')}
          aria-label={translate('compose.namePlaceholder')} onChange={(e) => composer.setName(e.target.value)} />
        <button type="button" className="primary" data-action="save" onClick={() => composer.save(false)}>
          {translate(editing ? 'compose.saveEdit' : 'compose.save')}
        </button>
        {editing && <button type="button" data-action="saveCopy" onClick={() => composer.save(true)}>{translate('compose.saveCopy')}</button>}
        <button type="button" data-action="newMelody" onClick={composer.newMelody}>{translate('compose.newMelody')}</button>
      </div>
    </section>
  );
}

export function ComposeScreen({ route, navigate }: ScreenProps) {
  const composer = useComposer(route.name === 'compose' ? route.melodyId : undefined);
  const { melody } = composer;
  const hasNotes = !!melody && melody.notes.length > 0;
  return (
    <div className="screen compose" data-phase={composer.phase}>
      <PageHead title={translate('compose.title')} subtitle={translate('compose.prompt')} />
      {!hasCore() && <div className="notice warning desktop-only">{translate('compose.desktopOnly')}</div>}
      <SourceCard composer={composer} />
      <RecordRow composer={composer} />
      <Notices composer={composer} />
      {hasNotes && (
        <>
          <JinsLine composer={composer} />
          <StaffCard composer={composer} />
          <SmoothingCard composer={composer} />
          <CurveCard composer={composer} />
          <TempoCard composer={composer} />
          <FixCard composer={composer} />
          <SaveCard composer={composer} />
        </>
      )}
      <ShareCard exportAll={() => saveTextFile(backupFileName(new Date()), progressStore.exportBackup())} />
      <SavedList composer={composer} navigate={navigate} />
    </div>
  );
}
