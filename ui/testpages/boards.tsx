// Fixture page for the fingerboard drawings, served only by the dev server.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../model/font';
import { instrumentById } from '../model/instruments';
import { CourseDrawing } from '../model/views/CourseDrawing';
import { InstrumentDrawing } from '../model/views/InstrumentDrawing';
import { OudDrawing } from '../model/views/OudDrawing';

const report = (what: unknown) => {
  document.body.dataset.last = JSON.stringify(what);
};

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <div data-fixture="oud">
      <OudDrawing
        showLabels
        onCell={(position, qIndex) => report({ position, qIndex })}
        marks={[
          { course: 4, dastan: 3.5, tone: 'active', label: '٣' },
          { course: 3, dastan: 2, tone: 'correct', label: '١' },
          { course: 2, dastan: 5, tone: 'wrong' },
          { course: 0, dastan: 0, tone: 'ghost' },
        ]}
      />
    </div>
    <div data-fixture="violin">
      <InstrumentDrawing instrument={instrumentById('violin')} showLabels marks={[{ course: 2, step: 2.5, tone: 'target', label: '٢' }]} />
    </div>
    <div data-fixture="qanun">
      <CourseDrawing instrument={instrumentById('qanun')} marks={[{ course: 11, tone: 'active' }]} levers={[{ course: 9, shift: -1 }]} onCourse={(course, qIndex) => report({ course, qIndex })} />
    </div>
  </StrictMode>,
);
