import { describe, expect, it } from 'vitest';
import { isLoopback, usageWrites } from './usage_plugin';

const id = 'abcdefghijklmnopqrstuvwx';
const jpeg = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2]).toString('base64');
const post = (body: Record<string, unknown>) => JSON.stringify(body);

describe('usageWrites', () => {
  it.each([
    ['not JSON', '{', 'not JSON'],
    ['a path as id', post({ id: '../../etc/passwd', kind: 'session', payload: {} }), 'bad log id'],
    ['a short id', post({ id: 'abc', kind: 'session', payload: {} }), 'bad log id'],
    ['upper case id', post({ id: id.toUpperCase(), kind: 'session', payload: {} }), 'bad log id'],
    ['unknown kind', post({ id, kind: '../x', payload: {} }), 'unknown kind'],
    ['session not an object', post({ id, kind: 'session', payload: [1] }), 'bad session'],
    ['events not records', post({ id, kind: 'events', payload: [1, 2] }), 'bad events'],
    ['frame without image', post({ id, kind: 'frame', payload: { t: 1 } }), 'bad frame'],
    ['frame not base64', post({ id, kind: 'frame', payload: { jpeg: '../../x' } }), 'bad frame'],
    ['frame not a JPEG', post({ id, kind: 'frame', payload: { jpeg: Buffer.from('GIF89a').toString('base64') } }), 'not a JPEG'],
  ])('refuses %s', (_name, text, reason) => {
    expect(usageWrites(text, 1)).toEqual({ ok: false, status: 400, reason });
  });

  it('writes each kind under names of its own making', () => {
    expect(usageWrites(post({ id, kind: 'events', payload: [{ t: 1, kind: 'navigate' }, { t: 2, kind: 'x' }] }), 1)).toEqual({
      ok: true, id, writes: [{ file: 'events.jsonl', data: '{"t":1,"kind":"navigate"}\n{"t":2,"kind":"x"}\n', append: true }],
    });
    const take = usageWrites(post({ id, kind: 'take', payload: { score: 5 } }), 7);
    expect(take.ok && take.writes.map((w) => w.file)).toEqual(['take-7.json']);
    const frame = usageWrites(post({ id, kind: 'frame', payload: { t: 3, w: 2, h: 1, jpeg, file: '/etc/x' } }), 12);
    expect(frame.ok && frame.writes.map((w) => [w.file, w.append])).toEqual([['frames/000012.jpg', false], ['frames.jsonl', true]]);
    expect(frame.ok && Buffer.isBuffer(frame.writes[0].data) && frame.writes[0].data.length).toBe(6);
    expect(frame.ok && frame.writes[1].data).toBe('{"t":3,"w":2,"h":1,"file":"frames/000012.jpg"}\n');
  });
});

describe('isLoopback', () => {
  it.each([
    ['127.0.0.1', true], ['::1', true], ['::ffff:127.0.0.1', true],
    ['192.168.1.4', false], ['::ffff:10.0.0.2', false], [undefined, false], ['1127.0.0.1', false],
  ])('%s', (address, expected) => {
    expect(isLoopback(address)).toBe(expected);
  });
});
