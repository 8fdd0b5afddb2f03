// Handlers per audio event. Local fallbacks deliver through `emitLocal`; when the Core is present
// each listener also holds its own Core subscription, which is set up asynchronously and must be
// released even when the screen unsubscribes before it exists.
import type { AudioEventName, AudioEvents, AudioHandler } from './audioEvents';

export type CoreSubscribe = (event: string, deliver: (payload: unknown) => void) => Promise<() => void>;

interface Entry {
  handler: (payload: unknown) => void;
}

export class ListenerRegistry {
  private readonly entries = new Map<string, Set<Entry>>();

  constructor(
    private readonly coreAvailable: () => boolean,
    private readonly coreSubscribe: CoreSubscribe,
  ) {}

  listen<E extends AudioEventName>(event: E, handler: AudioHandler<E>): () => void {
    const entry: Entry = { handler: handler as (payload: unknown) => void };
    let set = this.entries.get(event);
    if (!set) {
      set = new Set();
      this.entries.set(event, set);
    }
    set.add(entry);
    let active = true;
    let release: (() => void) | undefined;
    if (this.coreAvailable()) {
      this.coreSubscribe(event, (payload) => {
        if (active) entry.handler(payload);
      }).then(
        (unsubscribe) => {
          if (active) release = unsubscribe;
          else unsubscribe();
        },
        () => undefined, // without a Core subscription the handler still hears local events
      );
    }
    return () => {
      if (!active) return;
      active = false;
      set.delete(entry);
      release?.();
    };
  }

  emitLocal<E extends AudioEventName>(event: E, payload: AudioEvents[E]): void {
    for (const entry of [...(this.entries.get(event) ?? [])]) {
      try {
        entry.handler(payload);
      } catch (err) {
        // One faulty screen must not keep the event from the others.
        console.error(err);
      }
    }
  }
}
