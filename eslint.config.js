import js from '@eslint/js';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  { ignores: ['build/**', 'node_modules/**', 'dist/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['ui/**/*.{ts,tsx}'],
    rules: {
      '@typescript-eslint/no-explicit-any': 'error',
    },
  },
  {
    // The music model and grading are plain logic: no React, screens or bridge.
    files: ['ui/model/**/*.ts', 'ui/practice/grading/**/*.ts'],
    ignores: ['ui/model/**/*.tsx', 'ui/model/views/**'],
    rules: {
      'no-restricted-imports': ['error', {
        patterns: [
          { group: ['react', 'react-dom', 'react/*', 'react-dom/*'], message: 'The model imports nothing from React.' },
          { group: ['**/practice/bridge*', '**/practice/transport*', '**/screens/**', '**/shell/**'], message: 'The model imports nothing from the bridge or screens.' },
        ],
      }],
    },
  },
);
