// PLACEHOLDER SCREENS. Each destination below only shows its page head until its real screen is
// written; replace the route's entry in `placeholderTitles` (and in the shell's screen table) as
// those screens land.
import { PageHead } from '../shell/PageHead';
import { translate } from '../strings';
import type { Route, RouteName } from '../shell/routes';
import type { ScreenProps } from './screenProps';

const placeholderTitles: Record<Exclude<RouteName, 'settings'>, { title: string; subtitle?: string }> = {
  journey: { title: 'journey.title', subtitle: 'journey.subtitle' },
  lesson: { title: 'journey.title' },
  exercise: { title: 'journey.title' },
  tuner: { title: 'nav.tuner' },
  freeplay: { title: 'nav.freeplay' },
  compose: { title: 'nav.compose' },
  melody: { title: 'nav.compose' },
  rooms: { title: 'nav.rooms' },
  progress: { title: 'nav.progress' },
};

export function PlaceholderScreen({ route }: ScreenProps) {
  const { title, subtitle } = placeholderTitles[route.name as Exclude<Route['name'], 'settings'>];
  return (
    <div className="screen" data-placeholder={route.name}>
      <PageHead title={translate(title)} subtitle={subtitle && translate(subtitle)} />
    </div>
  );
}
