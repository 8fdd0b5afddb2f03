import { describe, expect, it } from 'vitest';
import { routeKey, sidebarEntries, type Route } from './routes';
import { instrumentById } from '../../model/instruments';

describe('sidebarEntries', () => {
  it('lists the destinations in order', () => {
    expect(sidebarEntries(instrumentById('oud'), { name: 'journey' }).map((e) => [e.name, e.icon])).toEqual([
      ['journey', 'journey'], ['tuner', 'tuner'], ['freeplay', 'freeplay'], ['compose', 'compose'],
      ['rooms', 'freeplay'], ['progress', 'progress'], ['settings', 'settings'],
    ]);
  });

  it.each([
    ['oud', []],
    ['violin', []],
    ['qanun', ['tuner', 'freeplay']],
    ['voice', ['tuner']],
    ['unknown', []],
  ])('dims what %s lacks', (id, dimmed) => {
    const entries = sidebarEntries(instrumentById(id), { name: 'journey' });
    expect(entries.filter((e) => e.dimmed).map((e) => e.name)).toEqual(dimmed);
  });

  it.each([
    [{ name: 'journey' }, 'journey'],
    [{ name: 'lesson', id: 'l1' }, 'journey'],
    [{ name: 'exercise', id: 'e1' }, 'journey'],
    [{ name: 'settings' }, 'settings'],
    [{ name: 'melody', id: 'm1' }, undefined],
  ] as Array<[Route, string | undefined]>)('marks the current page for %o', (route, current) => {
    expect(sidebarEntries(instrumentById('oud'), route).find((e) => e.current)?.name).toBe(current);
  });
});

describe('routeKey', () => {
  it.each([
    [{ name: 'journey' }, 'journey:'],
    [{ name: 'lesson', id: 'l2' }, 'lesson:l2'],
    [{ name: 'compose' }, 'compose:'],
    [{ name: 'compose', melodyId: 'mx' }, 'compose:mx'],
  ] as Array<[Route, string]>)('%o', (route, key) => {
    expect(routeKey(route)).toBe(key);
  });
});
