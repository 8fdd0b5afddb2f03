// The settings screen: a column of cards, each editing part of the settings record.
import { useEffect, useState } from 'react';
import { instrumentById, oudTunings, pickerInstrumentIds } from '../../model/instruments';
import { formatNumber, localDigits } from '../../model/arabicText';
import { calibrateLatency, hasCore, listInputDevices } from '../audio/bridge';
import { progressStore, type Settings } from '../store/progressStore';
import { translate } from '../strings';
import { PageHead } from '../widgets/PageHead';
import { Slider } from '../widgets/Slider';
import { instrumentStatusKey, TEMPO_MAX, TEMPO_MIN } from '../store/settingsModel';
import { useSettings } from '../widgets/useStore';
import { VoiceRangeCard } from '../widgets/VoiceRangeCard';
import { TelemetryCard } from '../../community/TelemetryCard';
import { UpdateCard } from '../../community/UpdateCard';
import { AssistCard } from '../../mirror/assist/AssistCard';
import { Card } from './SettingsCard';
import { DataCard } from './DataCard';

const DEFAULT_DEVICE_AR = 'الافتراضي';
const NO_CLICK_HEARD_AR = 'لم أسمع النقرة — ارفع صوت السمّاعات وتأكّد أن الميكروفون يعمل، ثم أعد المحاولة';
const DESKTOP_ONLY_AR = 'إعدادات الميكروفون متاحة في تطبيق سطح المكتب';

const update = (changes: Partial<Settings>) => progressStore.updateSettings(changes);

function Switch({ label, checked, onChange }: { label: string; checked: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="switch">
      <input type="checkbox" role="switch" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

function InstrumentCard({ settings }: { settings: Settings }) {
  const chosen = instrumentById(settings.instrumentId);
  return (
    <Card id="instrument" title={translate('instrument.title')} note={translate('instrument.help')}>
      <div className="choices">
        {pickerInstrumentIds.map((id) => {
          const instrument = instrumentById(id);
          return (
            <button type="button" key={id} data-instrument={id} className="choice" aria-pressed={chosen.id === id}
              disabled={!instrument.available} onClick={() => update({ instrumentId: id })}>
              <strong>{instrument.nameAr}</strong> <span className="gloss" lang="en" dir="ltr">{instrument.glossEn}</span>
              <small>{translate(instrumentStatusKey(instrument))}</small>
            </button>
          );
        })}
      </div>
      {!chosen.support.freePlay && <div className="notice warning">{translate('instrument.theoryOnly')}</div>}
      <p className="muted small">{translate('instrument.qanunWhy')}</p>
    </Card>
  );
}

function TuningCard({ settings }: { settings: Settings }) {
  const { refA4, metronomeBpm, tuningId } = settings;
  return (
    <Card id="tuning" title={translate('settings.tuning')}>
      <Slider label={`${translate('tuner.referencePitch')} — لا = ${formatNumber(refA4)} هرتز`} name="refA4"
        min={415} max={465} value={refA4} onChange={(value) => update({ refA4: value })} />
      <div className="field">
        <span>{translate('settings.sixthCourse')}</span>
        <div className="row wrap">
          {oudTunings.map((tuning) => (
            <button type="button" key={tuning.id} className="choice" aria-pressed={tuning.id === tuningId}
              onClick={() => update({ tuningId: tuning.id })}>
              {tuning.nameAr}
            </button>
          ))}
        </div>
      </div>
      <Slider label={`${translate('exercise.metronome')} — ${localDigits(String(metronomeBpm))} ${translate('common.bpm')}`}
        name="metronomeBpm" min={TEMPO_MIN} max={TEMPO_MAX} value={metronomeBpm}
        onChange={(value) => update({ metronomeBpm: value })} />
    </Card>
  );
}

function useLatencyCalibration(device: string | null): { measuring: boolean; failed: boolean; start: () => void } {
  const [measuring, setMeasuring] = useState(false);
  const [failed, setFailed] = useState(false);
  const start = () => {
    setMeasuring(true);
    setFailed(false);
    void calibrateLatency(device).then(({ millis, ok }) => {
      setMeasuring(false);
      setFailed(!ok);
      if (ok) update({ latencyMs: Math.round(millis) });
    });
  };
  return { measuring, failed, start };
}

function AudioCard({ settings }: { settings: Settings }) {
  const [devices, setDevices] = useState<string[]>([]);
  const calibration = useLatencyCalibration(settings.inputDevice);
  useEffect(() => {
    if (hasCore()) listInputDevices().then(setDevices, () => undefined);
  }, []);
  if (!hasCore()) {
    return <Card id="audio" title={translate('settings.audio')} note={DESKTOP_ONLY_AR} />;
  }
  const { inputDevice, latencyMs } = settings;
  const listed = inputDevice !== null && !devices.includes(inputDevice) ? [inputDevice, ...devices] : devices;
  return (
    <Card id="audio" title={translate('settings.audio')}>
      <label className="field">
        <span>{translate('settings.inputDevice')}</span>
        <select value={inputDevice ?? ''} onChange={(e) => update({ inputDevice: e.target.value || null })}>
          <option value="">{DEFAULT_DEVICE_AR}</option>
          {listed.map((name) => <option key={name} value={name}>{name}</option>)}
        </select>
      </label>
      <p>{`${translate('settings.latency')} — ${localDigits(String(latencyMs))} مللي ثانية`}</p>
      <p className="muted">{translate('settings.latencyHelp')}</p>
      <button type="button" disabled={calibration.measuring} onClick={calibration.start}>
        {translate(calibration.measuring ? 'common.loading' : 'settings.calibrate')}
      </button>
      {calibration.failed && <div className="notice warning">{NO_CLICK_HEARD_AR}</div>}
    </Card>
  );
}

function DigitsCard({ settings }: { settings: Settings }) {
  return (
    <Card id="digits" title={translate('settings.digits')}>
      <div className="row wrap">
        {(['arabic', 'western'] as const).map((digits) => (
          <button type="button" key={digits} data-digits={digits} className="choice" aria-pressed={settings.digits === digits}
            onClick={() => update({ digits })}>
            {translate(digits === 'arabic' ? 'settings.digitsArabic' : 'settings.digitsWestern')}
          </button>
        ))}
      </div>
      <p className="muted small digits-boards">{translate('settings.digitsBoards')}</p>
    </Card>
  );
}

function MirrorCard({ settings }: { settings: Settings }) {
  return (
    <Card id="mirror" title={translate('vision.settingsLabel')} note={translate('vision.settingsHelp')}>
      <Switch label={translate('vision.enable')} checked={settings.mirror} onChange={(on) => update({ mirror: on })} />
      {settings.mirror && <p className="muted small">{`↩ ${translate('vision.whereToFind')}`}</p>}
    </Card>
  );
}

function UsageLogCard({ settings }: { settings: Settings }) {
  const { usageLog, usageFrames } = settings;
  return (
    <Card id="usage" title={translate('usage.label')} note={translate('usage.help')}>
      <Switch label={translate('usage.enable')} checked={usageLog}
        onChange={(on) => update(on ? { usageLog: true } : { usageLog: false, usageFrames: false })} />
      {usageLog && (
        <>
          <Switch label={translate('usage.frames')} checked={usageFrames} onChange={(on) => update({ usageFrames: on })} />
          {usageFrames && <div className="notice warning">{translate('usage.framesWarn')}</div>}
          <p className="muted small">{translate('usage.where')}</p>
        </>
      )}
    </Card>
  );
}

export function SettingsScreen() {
  const settings = useSettings();
  return (
    <div className="screen settings">
      <PageHead title={translate('settings.title')} />
      <InstrumentCard settings={settings} />
      <TuningCard settings={settings} />
      <AudioCard settings={settings} />
      <DigitsCard settings={settings} />
      <MirrorCard settings={settings} />
      {settings.instrumentId === 'voice' && <VoiceRangeCard settings={settings} />}
      <UpdateCard />
      <AssistCard />
      <TelemetryCard />
      {import.meta.env.DEV && <UsageLogCard settings={settings} />}
      <Card id="reducedMotion" title={translate('settings.reducedMotion')}>
        <Switch label={translate('settings.reducedMotion')} checked={settings.reducedMotion}
          onChange={(on) => update({ reducedMotion: on })} />
      </Card>
      <DataCard />
    </div>
  );
}
