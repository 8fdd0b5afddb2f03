// The channel between the page and the Core. In the desktop application the Core registers a
// script message handler named "ludara" that answers each message with a promise, and delivers
// events by calling window.__ludaraDeliver with a batch of [name, payload] pairs.

export type CoreEventHandler = (name: string, payload: unknown) => void;

interface ReplyingHandler {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, ReplyingHandler | undefined> };
    __ludaraDeliver?: (batch: Array<[string, unknown]>) => void;
  }
}

function channel(): ReplyingHandler | undefined {
  if (typeof window === 'undefined') return undefined;
  return window.webkit?.messageHandlers?.ludara;
}

export function hasCore(): boolean {
  return channel() !== undefined;
}

/** Values that JSON would drop or refuse without a word, named for the error. */
function unsendable(value: unknown): string | undefined {
  if (typeof value === 'function') return 'a function';
  if (typeof value === 'symbol') return 'a symbol';
  if (typeof value === 'bigint') return 'a BigInt';
  return undefined;
}

// The Core takes at most this many bytes of JSON per command; it reads the length of what it is
// given, never a larger message (mirrors kMaxCommandMessageBytes).
export const MAX_COMMAND_BYTES = 4 * 1024 * 1024;

/** The least a member adds to the JSON text: its key (outside lists), its value and a separator. */
function leastJsonLength(holder: unknown, key: string, value: unknown): number {
  const keyed = Array.isArray(holder) ? 0 : key.length + 3;
  return keyed + (typeof value === 'string' ? value.length + 2 : 1) + 1;
}

class TooLarge extends Error {}

/**
 * The message as one JSON text. The web view converts any other value on the application's main
 * thread, which for a large list holds the window for seconds, and cannot carry some values at
 * all; so the page turns it into text itself, refusing at once what JSON cannot say or what is
 * too large for the Core, and naming the command and the key. The size is counted while the text
 * is written, so a huge list is refused after its first few megabytes rather than written whole.
 */
export function wireMessage(command: string, args: Record<string, unknown>): string {
  const tooLarge = `the arguments of ${command} cannot be sent: more than ${MAX_COMMAND_BYTES} bytes of JSON`;
  let least = 0;
  let text: string;
  try {
    text = JSON.stringify({ command, args }, function (this: unknown, key: string, value: unknown) {
      const kind = unsendable(value);
      if (kind) throw new Error(`argument "${key}" is ${kind}`);
      least += leastJsonLength(this, key, value);
      if (least > MAX_COMMAND_BYTES) throw new TooLarge();
      return value;
    });
  } catch (err) {
    if (err instanceof TooLarge) throw new Error(tooLarge);
    const reason = err instanceof Error ? err.message : String(err);
    throw new Error(`the arguments of ${command} cannot be sent: ${reason}`);
  }
  // No UTF-16 unit is more than three bytes of UTF-8: only a text near the bound needs counting.
  if (text.length * 3 > MAX_COMMAND_BYTES && new TextEncoder().encode(text).length > MAX_COMMAND_BYTES) {
    throw new Error(tooLarge);
  }
  return text;
}

/** Invokes a Core command; rejects with the Core's text when the command or an argument is refused. */
export async function invokeCore<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const target = channel();
  if (!target) throw new Error(`no Core for ${command}`);
  const message = wireMessage(command, args);
  try {
    return (await target.postMessage(message)) as T;
  } catch (err) {
    throw err instanceof Error ? err : new Error(String(err));
  }
}

const handlers = new Set<CoreEventHandler>();

/** Subscribes to every Core event; returns the unsubscribe function. */
export function onCoreEvent(handler: CoreEventHandler): () => void {
  handlers.add(handler);
  installDelivery();
  return () => {
    handlers.delete(handler);
  };
}

function installDelivery(): void {
  if (typeof window === 'undefined' || window.__ludaraDeliver) return;
  window.__ludaraDeliver = (batch) => {
    for (const [name, payload] of batch) {
      for (const handler of [...handlers]) {
        try {
          handler(name, payload);
        } catch (err) {
          // One faulty listener must not starve the others of the same batch.
          console.error(err);
        }
      }
    }
  };
}
