// @vitest-environment jsdom
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { installFakeCore, removeFakeCore } from '../../testing/fakeCore';
import { useComposer } from './useComposer';

afterEach(removeFakeCore);

// Half a second of A4 heard with confidence 0.65: enough for singing with words (0.62), too
// unsure for humming (0.7).
const unsureNote = Array.from({ length: 50 }, (_, i) => ['audio://pitch-frame', { t: i * 0.0107, f0: 440, conf: 0.65, rms: 0.2 }] as [string, unknown]);

it('says whether the latest reading of the take yielded notes, not the first one', async () => {
  installFakeCore((m) => (m.command === 'list_input_devices' ? [] : null));
  const { result } = renderHook(() => useComposer(undefined));
  act(() => result.current.chooseSource('song'));
  act(() => result.current.record());
  await waitFor(() => expect(result.current.phase).toBe('listening'));
  // The bridge subscribes at the Core asynchronously; frames are delivered once it has.
  await act(async () => { await new Promise((resolve) => setTimeout(resolve, 50)); });
  act(() => window.__ludaraDeliver?.(unsureNote));
  act(() => result.current.stop());
  expect(result.current.melody?.notes.length).toBeGreaterThan(0);
  expect(result.current.produced).toBe(true);

  act(() => result.current.chooseSource('voice'));
  expect(result.current.melody?.notes).toEqual([]);
  expect(result.current.produced).toBe(false);
});
