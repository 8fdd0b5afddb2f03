// The channel between the page and the Core. In the desktop application the Core registers a
// script message handler named "ludara" that answers each message with a promise, and delivers
// events by calling window.__ludaraDeliver with a batch of [name, payload] pairs.

export type CoreEventHandler = (name: string, payload: unknown) => void;

interface ReplyingHandler {
  postMessage(message: unknown): Promise<unknown>;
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

/**
 * The message as plain JSON data. The channel cannot carry some values and then never answers,
 * so the page checks first and refuses at once, naming the command and the key.
 */
function wireMessage(command: string, args: Record<string, unknown>): unknown {
  let text: string;
  try {
    text = JSON.stringify({ command, args }, (key, value: unknown) => {
      const kind = unsendable(value);
      if (kind) throw new Error(`argument "${key}" is ${kind}`);
      return value;
    });
  } catch (err) {
    const reason = err instanceof Error ? err.message : String(err);
    throw new Error(`the arguments of ${command} cannot be sent: ${reason}`);
  }
  return JSON.parse(text);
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
