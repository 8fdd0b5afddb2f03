// Ships the hand landmarker's WebAssembly runtime as the page's own files under /vision/wasm,
// taken from the pinned npm package, so nothing is fetched from elsewhere at run time. Only the
// classic-script builds are shipped: the runtime picks the SIMD one or, without SIMD, the other.
import { copyFile, mkdir } from 'node:fs/promises';
import { createReadStream } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

export const RUNTIME_ROUTE = '/vision/wasm/';
export const RUNTIME_FILES = [
  'vision_wasm_internal.js',
  'vision_wasm_internal.wasm',
  'vision_wasm_nosimd_internal.js',
  'vision_wasm_nosimd_internal.wasm',
] as const;

const TYPES: Record<string, string> = { '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm' };

/** The runtime file a request path names, or null for anything else. */
export function runtimeFileFor(urlPath: string): string | null {
  if (!urlPath.startsWith(RUNTIME_ROUTE)) return null;
  const name = urlPath.slice(RUNTIME_ROUTE.length).split('?')[0];
  return (RUNTIME_FILES as readonly string[]).includes(name) ? name : null;
}

export function visionRuntimePlugin(packageWasmDir: string): Plugin {
  let outDir = '';
  return {
    name: 'ludara-vision-runtime',
    configResolved(config) {
      outDir = config.build.outDir;
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const name = runtimeFileFor(req.url ?? '');
        if (!name) return next();
        res.setHeader('Content-Type', TYPES[name.slice(name.lastIndexOf('.'))]);
        createReadStream(join(packageWasmDir, name)).pipe(res);
      });
    },
    async writeBundle() {
      const target = join(outDir, 'vision/wasm');
      await mkdir(target, { recursive: true });
      await Promise.all(RUNTIME_FILES.map((name) => copyFile(join(packageWasmDir, name), join(target, name))));
    },
  };
}
