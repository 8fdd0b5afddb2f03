// What the page hands to the Core's channel: plain JSON data, or an immediate refusal.
import { afterEach, describe, expect, it } from 'vitest';
import { invokeCore, MAX_COMMAND_BYTES, wireMessage } from './transport';
import { installFakeCore, removeFakeCore } from '../testing/fakeCore';

afterEach(removeFakeCore);

const cycle: Record<string, unknown> = { qIndex: 120 };
cycle.self = cycle;

describe('invokeCore', () => {
  it.each<[string, Record<string, unknown>, RegExp]>([
    ['a function', { qIndex: 120, onDone: () => undefined }, /play_tone cannot be sent: argument "onDone" is a function/],
    ['a symbol', { qIndex: Symbol('q') }, /argument "qIndex" is a symbol/],
    ['a BigInt', { qIndex: 120n }, /argument "qIndex" is a BigInt/],
    ['a function inside a list', { notes: [{ qIndex: 1, atMillis: 0, millis: () => 5 }] }, /argument "millis" is a function/],
    ['a cycle', { notes: [cycle] }, /the arguments of play_tone cannot be sent: .*(circular|cyclic)/i],
  ])('refuses at once arguments holding %s, sending nothing', async (_name, args, message) => {
    const posted = installFakeCore();
    await expect(invokeCore('play_tone', args)).rejects.toThrow(message);
    expect(posted).toEqual([]);
  });

  it.each<[string, () => unknown[]]>([
    ['a melody of a million notes', () => Array.from({ length: 1_000_000 }, (_, i) => ({ qIndex: 120, atMillis: i * 10, millis: 300 }))],
    ['one text of 5 MB', () => ['x'.repeat(5_000_000)]],
    ['1.5 million Arabic letters (3 MB of text, 3 MB of UTF-8 past 4 MiB with the rest)', () => ['ل'.repeat(1_500_000), 'x'.repeat(1_300_000)]],
  ])('refuses %s before posting, naming the bound', async (_name, notes) => {
    const posted = installFakeCore();
    await expect(invokeCore('play_melody', { notes: notes() })).rejects.toThrow(
      'the arguments of play_melody cannot be sent: more than 4194304 bytes of JSON');
    expect(posted).toEqual([]);
  });

  it('posts a message just under the bound whole', async () => {
    const posted = installFakeCore();
    const filler = 'x'.repeat(MAX_COMMAND_BYTES - 60);
    const text = wireMessage('room_poll', { token: filler });
    expect(new TextEncoder().encode(text).length).toBeLessThanOrEqual(MAX_COMMAND_BYTES);
    await invokeCore('room_poll', { token: filler });
    expect(posted).toEqual([{ command: 'room_poll', args: { token: filler } }]);
  });

  it('sends the arguments as the JSON the Core reads', async () => {
    const posted = installFakeCore(() => 'answer');
    const args = { device: null, notes: [{ qIndex: 120, atMillis: 0, millis: 300 }], at: new Date(0), skipped: undefined };
    expect(await invokeCore('play_melody', args)).toBe('answer');
    expect(posted).toEqual([{ command: 'play_melody', args: { device: null, notes: [{ qIndex: 120, atMillis: 0, millis: 300 }], at: '1970-01-01T00:00:00.000Z' } }]);
  });
});
