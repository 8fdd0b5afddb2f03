import { useState } from 'react';
import { instrumentById } from '../../model/instruments';
import { translate } from '../strings';
import { BrandMark, Icon } from './icons';
import { sidebarEntries, type Navigate, type Route } from '../widgets/routes';

function Brand() {
  const [imageFailed, setImageFailed] = useState(false);
  return (
    <div className="brand">
      {imageFailed
        ? <BrandMark />
        : <img src="/brand/ludara.png" width={34} height={34} alt="" onError={() => setImageFailed(true)} />}
      <div>
        <div className="brand-name">{translate('app.name')}</div>
        <div className="brand-tagline">{translate('app.tagline')}</div>
      </div>
    </div>
  );
}

export function Sidebar({ route, instrumentId, navigate }: { route: Route; instrumentId: string; navigate: Navigate }) {
  const entries = sidebarEntries(instrumentById(instrumentId), route);
  return (
    <nav className="sidebar">
      <Brand />
      <ul>
        {entries.map((entry) => (
          <li key={entry.name}>
            <button type="button" data-nav={entry.name}
              className={entry.dimmed ? 'nav-entry dimmed' : 'nav-entry'}
              aria-current={entry.current ? 'page' : undefined}
              onClick={() => navigate({ name: entry.name })}>
              <Icon name={entry.icon} />
              <span>{translate(entry.labelKey)}</span>
              {entry.dimmed && <span className="unsupported-dot" role="img" aria-label="غير متاح لهذه الآلة" />}
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );
}
