import { describe, expect, it, vi } from 'vitest';
import { ListenerRegistry, type CoreSubscribe } from './listenerRegistry';
import type { Onset } from './audioEvents';

const onset: Onset = { t: 1, strength: 100 };

function fakeCore() {
  const pending: Array<{ event: string; deliver: (p: unknown) => void; resolve: (u: () => void) => void; reject: (e: Error) => void }> = [];
  const released: string[] = [];
  const subscribe: CoreSubscribe = (event, deliver) =>
    new Promise((resolve, reject) => pending.push({ event, deliver, resolve, reject }));
  const establish = (i: number) => pending[i].resolve(() => released.push(pending[i].event));
  return { pending, released, subscribe, establish };
}

describe('ListenerRegistry', () => {
  it('delivers local events in the order listeners were added, payload only', () => {
    const registry = new ListenerRegistry(() => false, vi.fn());
    const seen: string[] = [];
    registry.listen('audio://onset', (p) => seen.push(`a${p.t}`));
    const stop = registry.listen('audio://onset', (p) => seen.push(`b${p.t}`));
    registry.listen('audio://onset', () => { throw new Error('faulty'); });
    registry.listen('audio://onset', (p) => seen.push(`c${p.t}`));
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    registry.emitLocal('audio://onset', onset);
    stop();
    registry.emitLocal('audio://onset', { t: 2, strength: 1 });
    registry.emitLocal('audio://latency', { millis: 0, ok: false });
    quiet.mockRestore();
    expect(seen).toEqual(['a1', 'b1', 'c1', 'a2', 'c2']);
  });

  it('subscribes at the Core and releases it on unsubscribe', async () => {
    const core = fakeCore();
    const registry = new ListenerRegistry(() => true, core.subscribe);
    const handler = vi.fn();
    const stop = registry.listen('audio://onset', handler);
    core.establish(0);
    await Promise.resolve();
    core.pending[0].deliver(onset);
    stop();
    stop();
    core.pending[0].deliver(onset);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(core.released).toEqual(['audio://onset']);
  });

  it('never calls a handler unsubscribed before its Core subscription was established', async () => {
    const core = fakeCore();
    const registry = new ListenerRegistry(() => true, core.subscribe);
    const handler = vi.fn();
    registry.listen('audio://pitch-frame', handler)();
    core.pending[0].deliver({ t: 0, f0: 220, conf: 1, rms: 0.1 });
    core.establish(0);
    await Promise.resolve();
    core.pending[0].deliver({ t: 0, f0: 220, conf: 1, rms: 0.1 });
    registry.emitLocal('audio://pitch-frame', { t: 0, f0: 220, conf: 1, rms: 0.1 });
    expect(handler).not.toHaveBeenCalled();
    expect(core.released).toEqual(['audio://pitch-frame']);
  });

  it('keeps the handler for local events when the Core subscription fails', async () => {
    const core = fakeCore();
    const registry = new ListenerRegistry(() => true, core.subscribe);
    const handler = vi.fn();
    registry.listen('audio://onset', handler);
    core.pending[0].reject(new Error('no event facility'));
    await Promise.resolve();
    registry.emitLocal('audio://onset', onset);
    expect(handler).toHaveBeenCalledWith(onset);
  });
});
