import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { usagePlugin } from './dev/usage_plugin.js';

const uiRoot = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig(({ command }) => ({
  root: uiRoot,
  base: './',
  // The development usage log is written by the dev server only; packaged pages post into nothing.
  plugins: [react(), ...(command === 'serve' ? [usagePlugin(fileURLToPath(new URL('../usagedata', import.meta.url)))] : [])],
  server: { port: 5183, strictPort: true },
  build: {
    outDir: process.env.LUDARA_UI_OUT ?? fileURLToPath(new URL('../build/ui-dist', import.meta.url)),
    emptyOutDir: true,
    // The pages are served from memory by the Core; keep file names stable so the asset table is small.
    assetsInlineLimit: 0,
  },
  test: {
    root: fileURLToPath(new URL('..', import.meta.url)),
    include: ['ui/**/*.test.ts', 'ui/**/*.test.tsx', 'content/**/*.test.ts'],
    environment: 'node',
  },
}));
