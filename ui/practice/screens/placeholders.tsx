// PLACEHOLDER SCREENS. Each destination below only shows its page head until its real screen is
// written; as a screen lands, add it to the shell's screen table and drop its entry here.
import { PageHead } from '../widgets/PageHead';
import { translate } from '../strings';
import type { RouteName } from '../widgets/routes';
import type { ScreenProps } from '../widgets/screenProps';

const placeholderTitles: Partial<Record<RouteName, { title: string; subtitle?: string }>> = {};

export function PlaceholderScreen({ route }: ScreenProps) {
  const { title, subtitle } = placeholderTitles[route.name] ?? { title: `nav.${route.name}` };
  return (
    <div className="screen" data-placeholder={route.name}>
      <PageHead title={translate(title)} subtitle={subtitle && translate(subtitle)} />
    </div>
  );
}
