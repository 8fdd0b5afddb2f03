// Under a graded take, while the student's tier is "contribute": send that take's measurements.
import { useState } from 'react';
import { translate } from '../practice/strings';
import type { TakeRecord } from './telemetry';
import { telemetry } from './telemetryChannel';

const t = (key: string) => translate(`community.telemetry.${key}`);

type State = 'offer' | 'sending' | 'sent' | 'failed';

/** `takeRecord` builds the take's record when pressed; undefined when the take has none to give. */
export function ContributeButton({ takeRecord }: { takeRecord: () => TakeRecord | undefined }) {
  const [state, setState] = useState<State>('offer');
  if (!telemetry.mayContribute()) return null;
  if (state === 'sent') return <p data-contribute="sent">{t('contributed')}</p>;
  const press = async () => {
    const take = takeRecord();
    if (!take) {
      setState('failed');
      return;
    }
    setState('sending');
    setState((await telemetry.sendTake(take)) ? 'sent' : 'failed');
  };
  return (
    <div data-contribute={state}>
      <button type="button" disabled={state === 'sending'} onClick={() => void press()}>
        {state === 'sending' ? '…' : t('contribute')}
      </button>
      {state === 'failed' && <p className="small">{t('contributeFailed')}</p>}
      <p className="muted small">{t('contributeWhat')}</p>
    </div>
  );
}
