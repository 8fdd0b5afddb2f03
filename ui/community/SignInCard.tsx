// The account card: sign in, ask for an account, and the confirmation of that request. Opened
// wherever a feature needs an account that is not stored.
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { translate } from '../practice/strings';
import { keyringKeepsAccount, requestAccount, signInAccount } from './accountStore';
import { signInWanted, useAccountState } from './useAccount';
import './community.css';

type Form = 'signIn' | 'request' | 'requested';

const t = (key: string) => translate(`community.${key}`);
// Login names are Latin: no capitals, correction or spelling help.
const latin = { dir: 'ltr', autoCapitalize: 'none', autoCorrect: 'off', spellCheck: false, lang: 'en' } as const;

function Field({ label, hint, children }: { label: string; hint?: string; children: ReactNode }) {
  return (
    <label className="account-field">
      <span className="account-label">{label}{hint && <span className="muted">{hint}</span>}</span>
      {children}
    </label>
  );
}

function ErrorLine({ message }: { message: string }) {
  return message ? <p className="notice error" role="alert">{message}</p> : null;
}

/** Guards a submit against a second press while the first is under way. */
function useBusy(): [boolean, (work: () => Promise<void>) => void] {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  return [busy, (work) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    work().finally(() => {
      running.current = false;
      setBusy(false);
    });
  }];
}

function KeyringLine() {
  const [keeps, setKeeps] = useState(true);
  useEffect(() => {
    let live = true;
    keyringKeepsAccount().then((k) => live && setKeeps(k)).catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);
  return keeps ? null : <p className="notice warning" data-keyring="missing">{t('keyringMissing')}</p>;
}

function SignInForm({ onSignedIn, onRequest, initialError }: { onSignedIn: () => void; onRequest: () => void; initialError: string }) {
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState(initialError);
  const [busy, run] = useBusy();
  const submit = (e: FormEvent) => {
    e.preventDefault();
    run(async () => {
      setError('');
      const result = await signInAccount(username.trim(), password);
      if (result.ok) onSignedIn();
      else setError(result.message);
    });
  };
  return (
    <form onSubmit={submit} data-form="signIn">
      <h2>{t('signIn.title')}</h2>
      <KeyringLine />
      <Field label={t('signIn.username')}>
        <input name="username" required autoComplete="username" value={username} onChange={(e) => setUsername(e.target.value)} {...latin} />
      </Field>
      <Field label={t('signIn.password')}>
        <input name="password" type="password" required autoComplete="current-password" dir="ltr" value={password} onChange={(e) => setPassword(e.target.value)} />
      </Field>
      <ErrorLine message={error} />
      <button type="submit" className="primary" disabled={busy}>{busy ? t('signIn.busy') : t('signIn.submit')}</button>
      <button type="button" className="link" onClick={onRequest}>{t('signIn.wantAccount')}</button>
      <p className="muted small">{t('signIn.forgot')}</p>
    </form>
  );
}

function RequestForm({ onSent, onBack }: { onSent: () => void; onBack: () => void }) {
  const [fields, setFields] = useState({ nameAr: '', username: '', contact: '', note: '' });
  const [error, setError] = useState('');
  const [busy, run] = useBusy();
  const set = (key: keyof typeof fields) => (e: { target: { value: string } }) => setFields((f) => ({ ...f, [key]: e.target.value }));
  const submit = (e: FormEvent) => {
    e.preventDefault();
    run(async () => {
      setError('');
      const result = await requestAccount({
        username: fields.username.trim(), nameAr: fields.nameAr.trim(), contact: fields.contact.trim(), note: fields.note.trim(),
      });
      if (result.ok) onSent();
      else setError(result.message);
    });
  };
  return (
    <form onSubmit={submit} data-form="request">
      <h2>{t('request.title')}</h2>
      <p>{t('request.intro')}</p>
      <Field label={t('request.nameAr')}>
        <input name="nameAr" required maxLength={120} value={fields.nameAr} onChange={set('nameAr')} />
      </Field>
      <Field label={t('request.username')} hint={t('request.usernameHint')}>
        <input name="username" required minLength={3} maxLength={64} value={fields.username} onChange={set('username')} {...latin} />
      </Field>
      <Field label={t('request.contact')} hint={t('request.contactHint')}>
        <input name="contact" maxLength={200} value={fields.contact} onChange={set('contact')} />
      </Field>
      <Field label={t('request.note')} hint={t('request.noteHint')}>
        <textarea name="note" maxLength={2000} rows={2} value={fields.note} onChange={set('note')} />
      </Field>
      <ErrorLine message={error} />
      <button type="submit" className="primary" disabled={busy}>{busy ? t('signIn.busy') : t('request.submit')}</button>
      <button type="button" className="link" onClick={onBack}>{t('request.back')}</button>
      <p className="muted small">{t('request.noPassword')}</p>
    </form>
  );
}

function Requested({ onBack }: { onBack: () => void }) {
  return (
    <div data-form="requested">
      <h2>{t('request.doneTitle')}</h2>
      <p>{t('request.doneLine')}</p>
      <p className="muted small">{t('request.doneNote')}</p>
      <button type="button" onClick={onBack}>{t('request.back')}</button>
    </div>
  );
}

/**
 * The three account forms in one card. `message` starts the sign-in form with an error line, for
 * a student sent back here because the service refused the stored account.
 */
export function SignInCard({ onSignedIn, message = '' }: { onSignedIn: () => void; message?: string }) {
  const [form, setForm] = useState<Form>('signIn');
  const signIn = () => setForm('signIn');
  return (
    <section className="card account-card" data-card="account">
      <img className="account-brand" src="/brand/ludara.png" width={48} height={48} alt={translate('app.name')} />
      {form === 'signIn' && <SignInForm onSignedIn={onSignedIn} onRequest={() => setForm('request')} initialError={message} />}
      {form === 'request' && <RequestForm onSent={() => setForm('requested')} onBack={signIn} />}
      {form === 'requested' && <Requested onBack={signIn} />}
    </section>
  );
}

/**
 * In a feature's card: while no account is in force (none stored, refused by the service, or
 * past its expiry) a button that opens the sign-in card in its place, with the reason above it.
 */
export function SignInOffer({ mark }: { mark: Record<`data-${string}`, string> }) {
  const account = useAccountState();
  const [shown, setShown] = useState(false);
  if (account === undefined) return null;
  const { wanted, reason } = signInWanted(account);
  if (!wanted) return null;
  if (shown) return <SignInCard message={reason} onSignedIn={() => setShown(false)} />;
  return (
    <>
      {reason && <p className="notice warning" data-sign-in="reason">{reason}</p>}
      <button type="button" {...mark} onClick={() => setShown(true)}>{translate('community.signIn.submit')}</button>
    </>
  );
}
