import { describe, expect, it } from 'vitest';
import { meanLuminance } from './browserVision';

/** A 160 × 90 RGBA picture whose pixel i has the colour `colour(i)`. */
function picture(colour: (i: number) => [number, number, number]): Uint8ClampedArray {
  const data = new Uint8ClampedArray(160 * 90 * 4);
  for (let i = 0; i < 160 * 90; i++) data.set([...colour(i), 255], i * 4);
  return data;
}

describe('mean luminance', () => {
  it.each([
    { name: 'white', colour: () => [255, 255, 255] as [number, number, number], light: 1 },
    { name: 'black', colour: () => [0, 0, 0] as [number, number, number], light: 0 },
    { name: 'pure green weighs most', colour: () => [0, 255, 0] as [number, number, number], light: 0.7152 },
    { name: 'pure blue weighs least', colour: () => [0, 0, 255] as [number, number, number], light: 0.0722 },
    // Only every fourth pixel is read: white on the read pixels, black between them.
    { name: 'every fourth pixel only', colour: (i: number) => (i % 4 === 0 ? [255, 255, 255] : [0, 0, 0]) as [number, number, number], light: 1 },
    { name: 'the pixels between are ignored', colour: (i: number) => (i % 4 === 0 ? [0, 0, 0] : [255, 255, 255]) as [number, number, number], light: 0 },
  ])('$name', ({ colour, light }) => {
    expect(meanLuminance(picture(colour))).toBeCloseTo(light, 9);
  });

  it('is 0 for an empty picture', () => {
    expect(meanLuminance(new Uint8ClampedArray(0))).toBe(0);
  });
});
