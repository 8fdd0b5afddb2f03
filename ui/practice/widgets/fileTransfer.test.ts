// @vitest-environment jsdom
// The file input behind "open a file": it stays in the page while the dialog is open (the
// application's web view collected a detached one, and the student's choice never arrived), and
// leaves it once answered.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { openTextFile } from './fileTransfer';

afterEach(() => vi.restoreAllMocks());

const inputsInPage = () => document.querySelectorAll('input[type="file"]');

describe('openTextFile', () => {
  it.each<[string, (input: HTMLInputElement) => void, string | undefined]>([
    ['a chosen file is read', (input) => {
      // jsdom's File cannot read itself.
      Object.defineProperty(input, 'files', { value: [{ text: async () => '{"kind":"ludara/backup"}' }] });
      input.dispatchEvent(new Event('change'));
    }, '{"kind":"ludara/backup"}'],
    ['a cancelled dialog gives nothing', (input) => input.dispatchEvent(new Event('cancel')), undefined],
  ])('%s, and the input is in the page only while the dialog is open', async (_name, answer, expected) => {
    const click = vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(() => undefined);
    const reading = openTextFile();
    const opened = click.mock.contexts[0] as HTMLInputElement | undefined;
    expect(opened?.isConnected).toBe(true);
    expect(opened?.hidden).toBe(true);
    expect(opened?.accept).toBe('.json,application/json');
    answer(opened!);
    expect(await reading).toBe(expected);
    expect(inputsInPage().length).toBe(0);
  });
});
