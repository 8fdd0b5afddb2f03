import { StrictMode, useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import { afterFirstFrame } from './practice/firstFrame';
import { hasCore, invokeCore } from './practice/transport';

// Tell the Core the window may be shown once the first frame is drawn.
function useReadyAfterFirstFrame(): void {
  useEffect(
    () =>
      afterFirstFrame(() => {
        if (hasCore()) invokeCore('ready').catch(() => undefined);
      }),
    [],
  );
}

function App() {
  useReadyAfterFirstFrame();
  return (
    <main>
      <h1>لودارا</h1>
      <p>لتعليم الموسيقى الشرقية والعربية</p>
    </main>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
