// The stored account as React state, read from the credential store when first needed.
import { useEffect, useState } from 'react';
import type { AccountRecord } from './account';
import { loadAccount, onAccountChange, storedAccount } from './accountStore';

/** undefined while the store has not answered yet; null when no account is stored. */
export function useStoredAccount(): AccountRecord | null | undefined {
  const [loaded, setLoaded] = useState(false);
  const [record, setRecord] = useState(storedAccount);
  useEffect(() => {
    let live = true;
    const stop = onAccountChange(() => setRecord(storedAccount()));
    loadAccount().then(() => {
      if (!live) return;
      setRecord(storedAccount());
      setLoaded(true);
    });
    return () => {
      live = false;
      stop();
    };
  }, []);
  if (!loaded) return undefined;
  return record ?? null;
}
