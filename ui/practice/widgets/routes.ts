// Where the main window can go, and the sidebar's view of it for the current instrument.
import type { Instrument, InstrumentSupport } from '../../model/instruments';

export type Route =
  | { name: 'journey' }
  | { name: 'lesson'; id: string }
  | { name: 'exercise'; id: string }
  | { name: 'tuner' }
  | { name: 'freeplay' }
  | { name: 'compose'; melodyId?: string }
  | { name: 'melody'; id: string }
  | { name: 'rooms' }
  | { name: 'progress' }
  | { name: 'settings' };

export type RouteName = Route['name'];
export type Navigate = (route: Route) => void;
export type IconName =
  | 'journey' | 'tuner' | 'freeplay' | 'compose' | 'progress' | 'settings' | 'metronome' | 'tone' | 'close' | 'tools';

export const START_ROUTE: Route = { name: 'journey' };

export function routeId(route: Route): string | undefined {
  if ('id' in route) return route.id;
  if (route.name === 'compose') return route.melodyId;
  return undefined;
}

/** Changes with the screen and with what it shows, so a caught error is left behind on either. */
export function routeKey(route: Route): string {
  return `${route.name}:${routeId(route) ?? ''}`;
}

interface NavEntry {
  name: 'journey' | 'tuner' | 'freeplay' | 'compose' | 'rooms' | 'progress' | 'settings';
  icon: IconName;
  needs?: keyof InstrumentSupport;
}

const NAV: readonly NavEntry[] = [
  { name: 'journey', icon: 'journey' },
  { name: 'tuner', icon: 'tuner', needs: 'tuner' },
  { name: 'freeplay', icon: 'freeplay', needs: 'freePlay' },
  { name: 'compose', icon: 'compose' },
  { name: 'rooms', icon: 'freeplay' },
  { name: 'progress', icon: 'progress' },
  { name: 'settings', icon: 'settings' },
];

export interface SidebarEntry {
  name: NavEntry['name'];
  labelKey: string;
  icon: IconName;
  dimmed: boolean;
  current: boolean;
}

function sectionOf(route: Route): RouteName {
  return route.name === 'lesson' || route.name === 'exercise' ? 'journey' : route.name;
}

export function sidebarEntries(instrument: Instrument, route: Route): SidebarEntry[] {
  const section = sectionOf(route);
  return NAV.map(({ name, icon, needs }) => ({
    name,
    labelKey: `nav.${name}`,
    icon,
    dimmed: needs !== undefined && !instrument.support[needs],
    current: name === section,
  }));
}
