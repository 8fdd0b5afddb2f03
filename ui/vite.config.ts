import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { usagePlugin } from './dev/usage_plugin.js';
import { visionRuntimePlugin } from './dev/vision_runtime_plugin.js';

const uiRoot = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig(({ command }) => ({
  root: uiRoot,
  base: './',
  // The development usage log is written by the dev server only; packaged pages post into nothing.
  plugins: [
    react(),
    visionRuntimePlugin(fileURLToPath(new URL('../node_modules/@mediapipe/tasks-vision/wasm/', import.meta.url))),
    ...(command === 'serve' ? [usagePlugin(fileURLToPath(new URL('../usagedata', import.meta.url)))] : []),
  ],
  // The splash page, its image, the icons, the brand mark and the hand model are served as they are.
  publicDir: fileURLToPath(new URL('../assets/web', import.meta.url)),
  server: { port: 5183, strictPort: true },
  // The service's address is fixed at build time, like the Core's: the update card shows its
  // download page.
  define: { __LUDARA_SERVICE_URL__: JSON.stringify(process.env.LUDARA_SERVICE_BASE_URL ?? 'https://api.ludara.invalid') },
  build: {
    outDir: process.env.LUDARA_UI_OUT ?? fileURLToPath(new URL('../build/ui-dist', import.meta.url)),
    emptyOutDir: true,
    // Fonts and images stay files that the Core serves with their own types, rather than swelling
    // the script as data addresses.
    assetsInlineLimit: 0,
  },
  test: {
    root: fileURLToPath(new URL('..', import.meta.url)),
    include: ['ui/**/*.test.ts', 'ui/**/*.test.tsx', 'content/**/*.test.ts'],
    environment: 'node',
  },
}));
