// The frame of the main window: sidebar, one screen at a time inside its error boundary, and the
// tools dock. It also keeps the Core and the usage log in step with the settings.
import { lazy, Suspense, useCallback, useEffect, useRef, useState, type ComponentType } from 'react';
import { instrumentById } from '../../model/instruments';
import { setInstrument, setLatency, setReferencePitch } from '../audio/bridge';
import type { Settings } from '../store/progressStore';
import { translate } from '../strings';
import { recordEvent, startUsageLog, stopUsageLog } from '../store/usageLog';
import { PlaceholderScreen } from '../screens/placeholders';
import { SettingsScreen } from '../screens/SettingsScreen';
import { FreePlayScreen } from '../freeplay/FreePlayScreen';
import { TunerScreen } from '../tuner/TunerScreen';
import { ProgressScreen } from '../progress/ProgressScreen';
import { JourneyScreen } from '../curriculum/screens/JourneyScreen';
import { MelodyScreen } from '../compose/screen/MelodyScreen';
import { LessonScreen } from '../curriculum/screens/LessonScreen';
import { ExerciseFrame } from '../curriculum/screens/ExerciseFrame';
import type { ScreenProps } from '../widgets/screenProps';
import { ScreenBoundary } from './boundaries';
import { Arrival, useScreenArrival } from './screenArrival';
import { routeId, routeKey, START_ROUTE, type Route, type RouteName } from '../widgets/routes';
import { coreSettingsToSend, usageLogKey } from '../store/settingsModel';
import { Sidebar } from './Sidebar';
import { ToolsDock } from './ToolsDock';
import { useSaveFailed, useSettings } from '../widgets/useStore';

// Composing and the rooms are loaded when first opened, so the page does not keep their modules
// alive from the start for the students who never open them. The melody screen stays in the
// first bundle: loaded on demand, a saved melody opened as an exercise showed before its staff.
const ComposeScreen = lazy(() => import('../compose/screen/ComposeScreen').then((m) => ({ default: m.ComposeScreen })));
const RoomsScreen = lazy(() => import('../../community/RoomsScreen').then((m) => ({ default: m.RoomsScreen })));

const screens: Partial<Record<RouteName, ComponentType<ScreenProps>>> = {
  journey: JourneyScreen,
  lesson: LessonScreen,
  exercise: ExerciseFrame,
  settings: SettingsScreen,
  tuner: TunerScreen,
  freeplay: FreePlayScreen,
  progress: ProgressScreen,
  compose: ComposeScreen,
  melody: MelodyScreen,
  rooms: RoomsScreen,
};

function sendToCore(previous: Settings | undefined, settings: Settings): void {
  const ignore = () => undefined; // the Core reports its own trouble through its status event
  for (const setting of coreSettingsToSend(previous, settings)) {
    if (setting === 'referencePitch') setReferencePitch(settings.refA4).catch(ignore);
    else if (setting === 'instrument') setInstrument(instrumentById(settings.instrumentId)).catch(ignore);
    else setLatency(settings.latencyMs).catch(ignore);
  }
}

function useSettingsFollowers(settings: Settings): void {
  const sent = useRef<Settings | undefined>(undefined);
  useEffect(() => {
    sendToCore(sent.current, settings);
    sent.current = settings;
    document.documentElement.classList.toggle('reduced-motion', settings.reducedMotion);
  }, [settings]);

  // Runs again only when the log's key changes, with the settings of that render.
  const logKey = usageLogKey(settings);
  useEffect(() => {
    if (logKey === undefined) return;
    startUsageLog(settings.usageFrames, settings);
    return stopUsageLog;
  }, [logKey]);
}

export function App() {
  const settings = useSettings();
  const [route, setRoute] = useState<Route>(START_ROUTE);
  useSettingsFollowers(settings);

  const navigate = useCallback((next: Route) => {
    const id = routeId(next);
    recordEvent('navigate', id === undefined ? { route: next.name } : { route: next.name, id });
    setRoute(next);
  }, []);

  const main = useRef<HTMLElement>(null);
  const { arrive, rememberPlace } = useScreenArrival(main, route);
  const saveFailed = useSaveFailed();
  const Screen = screens[route.name] ?? PlaceholderScreen;
  return (
    <div className="frame">
      <Sidebar route={route} instrumentId={settings.instrumentId} navigate={navigate} />
      <main className="main-area" ref={main} tabIndex={-1} onScroll={rememberPlace}>
        {saveFailed && <div className="notice warning save-failed" role="alert">{translate('app.saveFailed')}</div>}
        <ScreenBoundary resetKey={routeKey(route)} where={route.name} onBack={() => navigate(START_ROUTE)}>
          <Suspense fallback={<p className="muted">{translate('common.loading')}</p>}>
            <Screen route={route} navigate={navigate} />
            <Arrival key={routeKey(route)} arrive={arrive} />
          </Suspense>
        </ScreenBoundary>
      </main>
      <ToolsDock />
    </div>
  );
}
