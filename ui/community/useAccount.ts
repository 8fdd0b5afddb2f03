// The stored account as React state, read from the credential store when first needed.
import { useEffect, useState } from 'react';
import { translate } from '../practice/strings';
import { type AccountRecord, isSignedIn } from './account';
import { loadAccount, onAccountChange, refusalMessage, storedAccount } from './accountStore';

export interface AccountState {
  /** null when no account is stored. */
  record: AccountRecord | null;
  /** The service's sentence when it refused the stored record in this run. */
  refusal: string | undefined;
}

const current = (): AccountState => ({ record: storedAccount() ?? null, refusal: refusalMessage() });

/** undefined while the store has not answered yet. */
export function useAccountState(): AccountState | undefined {
  const [loaded, setLoaded] = useState(false);
  const [state, setState] = useState(current);
  useEffect(() => {
    let live = true;
    const stop = onAccountChange(() => setState(current()));
    loadAccount().then(() => {
      if (!live) return;
      setState(current());
      setLoaded(true);
    });
    return () => {
      live = false;
      stop();
    };
  }, []);
  return loaded ? state : undefined;
}

/** undefined while the store has not answered yet; null when no account is stored. */
export function useStoredAccount(): AccountRecord | null | undefined {
  return useAccountState()?.record;
}

/**
 * Whether a screen should offer the sign-in card: nothing stored, a record the service refused,
 * or one past its expiry. `reason` is the line to start the card with, if any.
 */
export function signInWanted(state: AccountState, nowMillis = Date.now()): { wanted: boolean; reason?: string } {
  if (state.record === null) return { wanted: true };
  if (state.refusal !== undefined) return { wanted: true, reason: state.refusal };
  if (!isSignedIn(state.record, nowMillis)) return { wanted: true, reason: translate('community.signIn.again') };
  return { wanted: false };
}
