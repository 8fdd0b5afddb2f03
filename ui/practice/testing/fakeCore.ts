// A stand-in for the application's command channel in unit tests: records every command and
// answers with what the test chooses.
import { vi } from 'vitest';

export interface PostedCommand {
  command: string;
  args: Record<string, unknown>;
}

export function installFakeCore(answer: (message: PostedCommand) => unknown = () => null): PostedCommand[] {
  const posted: PostedCommand[] = [];
  const webkit = {
    messageHandlers: {
      ludara: {
        // The page's transport posts each command as its JSON text, as the Core reads it.
        postMessage: async (text: string) => {
          const message = JSON.parse(text) as PostedCommand;
          posted.push(message);
          return answer(message);
        },
      },
    },
  };
  if (typeof window === 'undefined') vi.stubGlobal('window', { webkit });
  else window.webkit = webkit;
  return posted;
}

export function removeFakeCore(): void {
  vi.unstubAllGlobals();
  if (typeof window !== 'undefined') delete window.webkit;
}
