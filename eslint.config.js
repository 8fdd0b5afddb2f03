import js from '@eslint/js';
import tseslint from 'typescript-eslint';

const react = { group: ['react', 'react-dom', 'react/*', 'react-dom/*'], message: 'The model imports nothing from React.' };

const screenFolders = ['curriculum', 'tuner', 'freeplay', 'play', 'progress', 'quiz', 'screens', 'compose']
  .map((folder) => `ui/practice/${folder}/**`)
  .concat(['ui/mirror/**', 'ui/community/**']);
const shell = ['**/shell/**'];
const screens = [...shell, '**/curriculum/screens/**', '**/curriculum/cards/**', '**/tuner/**', '**/freeplay/**', '**/play/**',
  '**/progress/**', '**/quiz/**', '**/screens/**', '**/compose/**', '**/mirror/**', '**/community/**'];
const above = { shell, screens, widgets: ['**/widgets/**', ...screens] };
const mirrorStage = (names) => names.map((name) => `**/mirror/${name}/**`).concat(names.map((name) => `../${name}/**`));
const mirrorStages = [
  { folder: '', banned: mirrorStage(['capture', 'framing', 'notes', 'zoom', 'assist', 'panel']).concat(['./capture/**', './framing/**', './notes/**', './zoom/**', './assist/**', './panel/**']) },
  { folder: 'capture', banned: mirrorStage(['framing', 'notes', 'zoom', 'assist', 'panel']) },
  { folder: 'framing', banned: mirrorStage(['notes', 'zoom', 'assist', 'panel']) },
  { folder: 'notes', banned: mirrorStage(['zoom', 'assist', 'panel']) },
  { folder: 'zoom', banned: mirrorStage(['notes', 'assist', 'panel']) },
  { folder: 'assist', banned: mirrorStage(['notes', 'zoom', 'panel']) },
];

/** Files in `files` may not import modules matching `banned`. */
function layer(files, banned, message) {
  return {
    files: files.map((glob) => `${glob}/*.{ts,tsx}`),
    rules: { 'no-restricted-imports': ['error', { patterns: [{ group: banned, message }] }] },
  };
}

export default tseslint.config(
  { ignores: ['build/**', 'node_modules/**', 'dist/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['ui/**/*.{ts,tsx}'],
    rules: {
      '@typescript-eslint/no-explicit-any': 'error',
      // Texts from the service, the store and imported files are shown as text, never parsed as markup.
      'no-restricted-syntax': ['error',
        { selector: "JSXAttribute[name.name='dangerouslySetInnerHTML']", message: 'Show text as text: no markup from strings.' },
        { selector: "AssignmentExpression > MemberExpression.left[property.name=/^(innerHTML|outerHTML)$/]", message: 'Show text as text: no markup from strings.' },
        { selector: "CallExpression[callee.property.name='insertAdjacentHTML']", message: 'Show text as text: no markup from strings.' },
        { selector: "CallExpression[callee.object.name='document'][callee.property.name=/^write(ln)?$/]", message: 'Show text as text: no markup from strings.' },
      ],
    },
  },
  {
    // The music model and grading are plain logic: no React, screens or bridge.
    files: ['ui/model/**/*.ts', 'ui/practice/grading/**/*.ts'],
    ignores: ['ui/model/**/*.tsx', 'ui/model/views/**'],
    rules: {
      'no-restricted-imports': ['error', {
        patterns: [
          react,
          { group: ['**/practice/**', '**/audio/**', '**/store/**', '**/widgets/**', '**/screens/**', '**/shell/**', '**/mirror/**', '**/community/**'], message: 'The model imports nothing from the bridge, the store or screens.' },
        ],
      }],
    },
  },
  // The rest of the page is layered, and each arrow runs one way:
  //   shell → screens (each screen folder, the mirror, community) → widgets → store, audio → model.
  layer(['ui/practice/store/**'], ['**/audio/**', ...above.widgets], 'The store knows nothing of the audio bridge, widgets or screens.'),
  layer(['ui/practice/audio/**'], above.widgets, 'The audio bridge knows nothing of widgets or screens.'),
  layer(['ui/practice/widgets/**'], above.screens, 'Widgets serve every screen, so they import none.'),
  layer(screenFolders, above.shell, 'Screens stand on widgets, not on the shell that holds them.'),
  // The mirror's stages, each standing on the ones before it and on the shared records in
  // ui/mirror/types.ts: capture and tracking → framing and roles → take notes, zoom and replay,
  // assist (side by side) → panel. Later blocks replace the screens' rule, so each repeats the shell.
  ...mirrorStages.map(({ folder, banned }) => layer([`ui/mirror/${folder}`], [...banned, ...above.shell],
    'A mirror stage imports only the stages before it and the shared records.')),
  // Inside the take notes, the measurements know nothing of the notes made from them.
  {
    files: ['ui/mirror/notes/{drift,fusion,strokes,handStats}.ts'],
    rules: { 'no-restricted-imports': ['error', { patterns: [{ group: ['**/takeNotes', ...above.shell], message: 'Drift, strokes and fusion know nothing of the notes made from them.' }] }] },
  },
);
