// What the page sets going once, as it starts, before any screen asks for it.
import { loadAccount } from '../../community/accountStore';

/**
 * Reads the stored account at once: counter events and the contribute button judge it the moment
 * a take is graded, and a student who goes straight to an exercise opens no screen that would
 * have read it, so reports were dropped for want of a token.
 */
export function startUp(): Promise<void> {
  return loadAccount();
}
