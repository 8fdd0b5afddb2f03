// The floating tools: a metronome at the stored tempo and the open courses of the instrument
// played as reference tones.
import { useEffect, useRef, useState } from 'react';
import { fiveCourseOud, instrumentById, playedCourses } from '../../model/instruments';
import { localDigits } from '../../model/arabicText';
import { listen, playTone, startMetronome, stopMetronome } from '../audio/bridge';
import { progressStore } from '../store/progressStore';
import { translate } from '../strings';
import { Icon } from './icons';
import { stepTempo } from '../store/settingsModel';
import { useSettings } from '../widgets/useStore';

const BEATS_PER_BAR = 4;
const REFERENCE_MILLIS = 900;

interface MetronomeProps {
  bpm: number;
  beat: number;
  running: boolean;
  setRunning: (on: boolean) => void;
}

function Metronome({ bpm, beat, running, setRunning }: MetronomeProps) {
  const change = (direction: 1 | -1) => progressStore.updateSettings({ metronomeBpm: stepTempo(bpm, direction) });

  return (
    <section className="tool">
      <h3><Icon name="metronome" size={18} /> {translate('tools.metronome')}</h3>
      <div className="row metronome-row">
        <button type="button" className="round" aria-label="−" onClick={() => change(-1)}>−</button>
        <output className="tempo" data-bpm={bpm}>{localDigits(String(bpm))}</output>
        <button type="button" className="round" aria-label="+" onClick={() => change(1)}>+</button>
        <button type="button" className={running ? 'primary active' : 'primary'} onClick={() => setRunning(!running)}>
          {translate(running ? 'tools.stop' : 'tools.start')}
        </button>
      </div>
      <div className="beats" data-beat={running ? beat : 0} aria-hidden="true">
        {Array.from({ length: BEATS_PER_BAR }, (_, i) => (
          <span key={i} className={running && beat === i + 1 ? 'lit' : undefined} />
        ))}
      </div>
    </section>
  );
}

/**
 * The open courses of the instrument played, in its tuning; an instrument without open courses
 * to tune (the voice, the qanun) keeps the oud's five.
 */
function ReferenceTones() {
  const { instrumentId, tuningId } = useSettings();
  const instrument = instrumentById(instrumentId);
  const courses = instrument.support.tuner ? playedCourses(instrument, tuningId) : fiveCourseOud;
  return (
    <section className="tool">
      <h3><Icon name="tone" size={18} /> {translate('tools.reference')}</h3>
      <div className="row wrap">
        {courses.map((course) => (
          <button type="button" key={course.index} onClick={() => { playTone(course.open, REFERENCE_MILLIS).catch(() => undefined); }}>
            {course.nameAr}
          </button>
        ))}
      </div>
    </section>
  );
}

interface DockMetronome {
  running: boolean;
  beat: number;
  setRunning: (on: boolean) => void;
}

/**
 * Runs at the stored tempo while on, and starts again at a new tempo meanwhile. The dock shows it
 * running only while the engine (or, without the Core, the page's own metronome) says a metronome
 * runs: an exercise that stops the metronome when it ends stops the dock's as well.
 */
function useDockMetronome(bpm: number): DockMetronome {
  const [running, setRunning] = useState(false);
  const [beat, setBeat] = useState(0);
  useEffect(() => listen('audio://metronome-tick', (tick) => setBeat(tick.beat)), []);
  useEffect(() => listen('audio://status', (status) => {
    if (!status.metronome) setRunning(false);
  }), []);
  useEffect(() => {
    if (!running) return;
    setBeat(0);
    startMetronome(bpm, BEATS_PER_BAR, 0).catch(() => setRunning(false));
  }, [running, bpm]);
  const stillRunning = useRef(running);
  useEffect(() => {
    stillRunning.current = running;
  }, [running]);
  useEffect(() => () => {
    if (stillRunning.current) stopMetronome().catch(() => undefined);
  }, []);

  const switchTo = (on: boolean) => {
    // Stopped here, not as an effect of the state: when someone else stopped it, sending another
    // stop could end a metronome started since.
    if (!on) stopMetronome().catch(() => undefined);
    setRunning(on);
  };
  return { running, beat, setRunning: switchTo };
}

export function ToolsDock() {
  const [open, setOpen] = useState(false);
  const bpm = useSettings().metronomeBpm;
  const { running, beat, setRunning } = useDockMetronome(bpm);

  return (
    <div className="tools-dock">
      {open ? (
        <div className="tools-panel" role="dialog" aria-label={translate('tools.title')}>
          <div className="tools-head">
            <h2>{translate('tools.title')}</h2>
            <button type="button" className="icon-button" aria-label={translate('tools.close')} onClick={() => setOpen(false)}>
              <Icon name="close" />
            </button>
          </div>
          <Metronome bpm={bpm} beat={beat} running={running} setRunning={setRunning} />
          <ReferenceTones />
        </div>
      ) : (
        <button type="button" className={running ? 'tools-button pulsing' : 'tools-button'}
          aria-label={translate('tools.open')} title={translate('tools.open')} onClick={() => setOpen(true)}>
          <Icon name="tools" size={22} />
        </button>
      )}
    </div>
  );
}
