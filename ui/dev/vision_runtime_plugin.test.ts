import { describe, expect, it } from 'vitest';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { RUNTIME_FILES, runtimeFileFor } from './vision_runtime_plugin';

describe('vision runtime route', () => {
  it.each([
    { path: '/vision/wasm/vision_wasm_internal.wasm', file: 'vision_wasm_internal.wasm' },
    { path: '/vision/wasm/vision_wasm_nosimd_internal.js?import', file: 'vision_wasm_nosimd_internal.js' },
    { path: '/vision/wasm/../../package.json', file: null },
    { path: '/vision/wasm/vision_wasm_module_internal.js', file: null },
    { path: '/vision/hand_landmarker.task', file: null },
    { path: '/vision/wasm/', file: null },
  ])('$path', ({ path, file }) => {
    expect(runtimeFileFor(path)).toBe(file);
  });

  it('finds every runtime file in the pinned package', () => {
    const dir = fileURLToPath(new URL('../../node_modules/@mediapipe/tasks-vision/wasm/', import.meta.url));
    for (const name of RUNTIME_FILES) expect(existsSync(dir + name), name).toBe(true);
  });
});
