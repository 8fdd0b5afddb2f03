// The settings card of the camera assist: whether this account may send a frame, and exactly
// what leaves the computer when it does. The grant is the service's; nothing here switches it.
import { formatNumber } from '../../model/arabicText';
import { grantsInForce } from '../../community/accountStore';
import { SignInOffer } from '../../community/SignInCard';
import { useStoredAccount } from '../../community/useAccount';
import { translate } from '../../practice/strings';
import { assistLimits } from './assist';

const t = (key: string, values?: Record<string, string>) => translate(`vision.assist.card.${key}`, values);

export function AssistCard() {
  // Re-rendered when the account changes, so a new grant shows at once.
  useStoredAccount();
  const open = grantsInForce().assist;
  return (
    <section className="card" data-card="assist" data-granted={open}>
      <h2>{t('title')}</h2>
      <p className="muted">{t('note')}</p>
      {open ? (
        <>
          <p>{t('granted')}</p>
          <div className="notice warning">{t('whatLeaves')}</div>
          <p>{t('scope')}</p>
          <p className="muted small">{t('limits', { count: formatNumber(assistLimits.perSession) })}</p>
        </>
      ) : (
        <>
          <p>{t('closed')}</p>
          <p className="muted">{t('nothingLeaves')}</p>
          {/* Nothing stored, a record past its time or one the service refused: the student may sign in here. */}
          <SignInOffer mark={{ 'data-assist': 'sign-in' }} />
        </>
      )}
    </section>
  );
}
