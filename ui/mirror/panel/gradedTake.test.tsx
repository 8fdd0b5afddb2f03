// @vitest-environment jsdom
// What a graded take shows of the mirror: warnings, the notes card, the camera's remark on a
// missed note and the replay button, only when the take was filmed.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setNumeralMode } from '../../model/arabicText';
import { ResultsCard } from '../../practice/play/ResultsCard';
import { MirrorTakeNotes } from '../notes/MirrorTakeNotes';
import { ReplayPlayer } from '../zoom/ReplayPlayer';
import { gradeResult, verdicts } from '../notes/takeFixtures';
import type { MirrorNotes } from '../notes/takeNotes';

afterEach(cleanup);

const notes = (over: Partial<MirrorNotes>): MirrorNotes => ({
  usable: true, attempted: true, driftPalms: 0, driftNotable: false, directionKnown: false, fusion: null, problem: null, verdicts: null, ...over,
});

describe('the mirror under a graded take', () => {
  it.each([
    { name: 'camera off: nothing', notes: notes({ usable: false, attempted: false }), texts: [] },
    { name: 'watched too poorly', notes: notes({ usable: false }), texts: ['ملاحظات المرآة', 'لم أرَ ما يكفي لأقول شيئاً عن هذه المحاولة'] },
    { name: 'hands played, nothing heard', notes: notes({ problem: 'heardNothingButSaw' }),
      texts: ['أرى يديك تعزفان ولا يصل إليّ صوت — العطل عندي لا عندك. راجع مدخل الصوت في الإعدادات', 'لم أحتسب هذه المحاولة'] },
    { name: 'heard, hands not seen', notes: notes({ problem: 'sawNothingButHeard' }), texts: ['أسمعك تعزف ولا أرى يديك — اضبط الكاميرا لترى يديك'] },
    { name: 'a usable take with nothing to say', notes: notes({}), texts: [] },
  ])('$name', ({ notes: n, texts }) => {
    const { container } = render(<MirrorTakeNotes notes={n} />);
    expect([...container.querySelectorAll('h2, p, .notice')].map((e) => e.textContent)).toEqual(texts);
  });

  const best = { result: gradeResult(verdicts([{ at: [0.5, 0.8] }, {}, { at: [2, 2.3] }])), chosen: null, attempts: 1, freePlay: false };
  const film = Array.from({ length: 36 }, (_, n) => ({ t: n / 12, frame: new Blob(['x'], { type: 'image/jpeg' }) }));

  it('tags a missed note with what the camera saw and offers a replay on played rows of a filmed take', () => {
    URL.createObjectURL = vi.fn(() => 'blob:frame');
    URL.revokeObjectURL = vi.fn();
    render(<ResultsCard best={best} mirror={{ explanations: { 1: 'notStruck' }, film }} />);
    expect(screen.getByText('بالكاميرا').parentElement?.textContent).toContain('لم أرَ ضربةً هنا أصلاً');
    const buttons = screen.getAllByRole('button', { name: 'أرِني' });
    expect(buttons).toHaveLength(2);
    fireEvent.click(buttons[0]);
    expect(screen.getByText('دوكاه — شاهد نفسك')).toBeTruthy();
    expect(document.querySelector('[data-part="replay"]')?.getAttribute('data-speed')).toBe('0.5');
    expect(screen.getByRole('button', { name: '×٠.٢٥' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'أغلِق' }));
    expect(document.querySelector('[data-part="replay"]')).toBeNull();
  });

  it('releases a replaced frame only after the next one has loaded, and every frame on close', () => {
    let made = 0;
    URL.createObjectURL = vi.fn(() => `blob:${++made}`);
    URL.revokeObjectURL = vi.fn();
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
    try {
      const { unmount } = render(<ReplayPlayer frames={film} span={{ from: 0, to: 2.9 }} label="" onClose={() => {}} />);
      const picture = () => document.querySelector('.replay-picture img') as HTMLImageElement;
      act(() => { vi.advanceTimersByTime(20); });
      act(() => { vi.advanceTimersByTime(400); });
      expect(picture().getAttribute('src')).not.toBe('blob:1');
      // The first frame may still be decoding: an address released now would break it.
      expect(URL.revokeObjectURL).not.toHaveBeenCalled();
      fireEvent.load(picture());
      const released = vi.mocked(URL.revokeObjectURL).mock.calls.map(([url]) => url);
      expect(released).toEqual(Array.from({ length: made - 1 }, (_, n) => `blob:${n + 1}`));
      expect(released).not.toContain(picture().getAttribute('src'));
      unmount();
      expect(new Set(vi.mocked(URL.revokeObjectURL).mock.calls.map(([url]) => url)).size).toBe(made);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    { mode: 'arabic' as const, speeds: ['السرعة الأصلية', '×٠.٥', '×٠.٢٥'] },
    { mode: 'western' as const, speeds: ['السرعة الأصلية', '×0.5', '×0.25'] },
  ])('labels the replay speeds in $mode numerals', ({ mode, speeds }) => {
    URL.createObjectURL = vi.fn(() => 'blob:frame');
    URL.revokeObjectURL = vi.fn();
    setNumeralMode(mode);
    try {
      render(<ReplayPlayer frames={film} span={{ from: 0, to: 2.9 }} label="" onClose={() => {}} />);
      expect([...document.querySelectorAll('.replay-controls button[data-speed]')].map((b) => b.textContent)).toEqual(speeds);
    } finally {
      setNumeralMode('arabic');
    }
  });

  it('offers no replay without a film', () => {
    render(<ResultsCard best={best} mirror={{ explanations: {}, film: [] }} />);
    expect(screen.queryByRole('button', { name: 'أرِني' })).toBeNull();
  });
});
