import { StrictMode, useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import { hasCore, invokeCore } from './practice/transport';

// Tell the Core the window may be shown once the first frame is really on screen:
// one frame to lay out, the next to paint.
function useReadyAfterFirstFrame(): void {
  useEffect(() => {
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => {
        if (hasCore()) invokeCore('ready').catch(() => undefined);
      });
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, []);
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
