// The settings card that says what may leave the computer, and lets the student choose.
import { useState } from 'react';
import { translate } from '../practice/strings';
import { grantsInForce } from './accountStore';
import { neverSent, type Tier } from './telemetry';
import { SignInOffer } from './SignInCard';
import { telemetry } from './telemetryChannel';
import { useStoredAccount } from './useAccount';

const t = (key: string, values?: Record<string, string | number>) => translate(`community.telemetry.${key}`, values);
const tiers: Tier[] = ['off', 'counters', 'contribute'];
// One line per entry of the list the program holds, so the count the card states is the count shown.
const neverKeys: Record<(typeof neverSent)[number], string> = {
  'audio, in any form or encoding': 'audio',
  'camera frames, at any size, under any consent': 'camera',
  'the contents of saved melodies': 'melodies',
  'note sequences from free play or تلحين': 'notes',
  'file paths, machine names, or anything identifying the device': 'identity',
};

function TierChoice() {
  const [tier, setTier] = useState(telemetry.currentTier);
  const choose = (next: Tier) => {
    telemetry.setTier(next);
    setTier(telemetry.currentTier());
  };
  return (
    <>
      <p className="muted">{t('chooseNote')}</p>
      <div className="tiers" role="radiogroup">
        {tiers.map((k) => (
          <label key={k} className="radio-choice" data-tier={k}>
            <input type="radio" name="tier" value={k} checked={tier === k} onChange={() => choose(k)} />
            <span><strong>{t(`tiers.${k}.name`)}</strong> <span className="muted">{t(`tiers.${k}.explain`, { button: t('contribute') })}</span></span>
          </label>
        ))}
      </div>
      {tier === 'contribute' && <div className="notice warning">{t('why')}</div>}
      <p><strong>{t('neverTitle')}</strong></p>
      <ul data-telemetry="never">{neverSent.map((entry) => <li key={entry}>{t(`never.${neverKeys[entry]}`)}</li>)}</ul>
      <p className="muted small">{t('neverCount', { count: String(neverSent.length) })}</p>
    </>
  );
}

export function TelemetryCard() {
  // Re-rendered when the account changes, so a new grant opens the choice at once.
  useStoredAccount();
  const open = grantsInForce().telemetry;
  return (
    <section className="card" data-card="telemetry">
      <h2>{t('title')}</h2>
      {open ? <TierChoice /> : (
        <>
          <p className="muted">{t('closedNote')}</p>
          <p>{t('nothingLeaves')}</p>
          <p className="muted">{t('closed')}</p>
          {/* Without an account in force the channel cannot open; the student may sign in from here. */}
          <SignInOffer mark={{ 'data-telemetry': 'sign-in' }} />
        </>
      )}
    </section>
  );
}
