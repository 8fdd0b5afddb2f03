import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';

const uiRoot = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  root: uiRoot,
  base: './',
  plugins: [react()],
  server: { port: 5183, strictPort: true },
  build: {
    outDir: fileURLToPath(new URL('../build/ui-dist', import.meta.url)),
    emptyOutDir: true,
    // The pages are served from memory by the Core; keep file names stable so the asset table is small.
    assetsInlineLimit: 0,
  },
  test: {
    root: fileURLToPath(new URL('..', import.meta.url)),
    include: ['ui/**/*.test.ts', 'ui/**/*.test.tsx', 'content/**/*.test.ts'],
    environment: 'node',
  },
});
