// The qanun's courses as a list, highest first, with marked courses and lever settings.
// Exports: CourseMark, CourseLever, CourseDrawingProps, CourseDrawing.

import type { ReactElement } from 'react';
import { arabicFontFamily } from '../font';
import { leverText, registerGroup, visibleCourses } from '../fingerboard';
import type { Instrument } from '../instruments';
import { type Tone, palette, toneColours } from './palette';
import { activateOnKey } from './boardParts';

export interface CourseMark {
  course: number;
  tone?: Tone;
}

/** A lever (mandal) setting: the course index and its shift in quarter tones. */
export interface CourseLever {
  course: number;
  shift: number;
}

export interface CourseDrawingProps {
  instrument: Instrument;
  marks?: readonly CourseMark[];
  levers?: readonly CourseLever[];
  onCourse?: (course: number, qIndex: number) => void;
  showAll?: boolean;
}

const width = 320;
const headHeight = 30;
const rowHeight = 26;
const bandShades = ['#2e251e', '#3a2f26'];

export function CourseDrawing(props: CourseDrawingProps): ReactElement | null {
  const { instrument, marks = [], levers = [], onCourse, showAll = false } = props;
  if (instrument.layout !== 'course') return null;
  const courses = instrument.courses;
  const rows = visibleCourses(courses.length, marks.map((m) => m.course), showAll);
  const height = headHeight + rows.length * rowHeight + 6;
  return (
    <svg
      width={width} height={height} viewBox={`0 0 ${width} ${height}`}
      role={onCourse ? 'group' : 'img'} aria-label={`جوقات ${instrument.theNameAr}`}
      direction="ltr" fontFamily={arabicFontFamily} className="course-drawing"
    >
      <text x={width / 2} y={20} textAnchor="middle" fontSize={14} fontWeight="bold" fill={palette.ink}>الجوقات</text>
      {rows.map((index, row) => {
        const course = courses[index];
        const top = headHeight + row * rowHeight;
        const mid = top + rowHeight / 2;
        const mark = marks.find((m) => m.course === index);
        const shift = levers.find((l) => l.course === index)?.shift ?? 0;
        const activate = onCourse ? () => onCourse(index, course.open + shift) : undefined;
        return (
          <g
            key={index}
            className="course-row"
            data-course={index}
            role={activate ? 'button' : undefined}
            tabIndex={activate ? 0 : undefined}
            aria-label={activate ? `جوقة ${course.nameAr}` : undefined}
            onClick={activate}
            onKeyDown={activate && activateOnKey(activate)}
            style={activate ? { cursor: 'pointer' } : undefined}
          >
            <rect x={0} y={top} width={width} height={rowHeight} fill={bandShades[registerGroup(course.nameAr) % 2]} />
            <text x={96} y={mid + 5} textAnchor="end" fontSize={13} fill={palette.ink}>{course.nameAr}</text>
            {[-4, 0, 4].map((dy) => (
              <line key={dy} x1={108} y1={mid + dy} x2={262} y2={mid + dy} stroke={palette.string} strokeWidth={1} />
            ))}
            {mark && <circle cx={278} cy={mid} r={7} fill={toneColours[mark.tone ?? 'target']} className="course-mark" />}
            {shift !== 0 && (
              <g className="course-lever">
                <circle cx={302} cy={mid} r={10} fill="none" stroke={palette.accent} strokeWidth={1.5} />
                <text x={302} y={mid + 4} textAnchor="middle" fontSize={11} fill={palette.accent}>{leverText(shift)}</text>
              </g>
            )}
          </g>
        );
      })}
    </svg>
  );
}
