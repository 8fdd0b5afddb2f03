// The staff panel used by lesson cards, exercises and the composing screen.
// Exports: StaffViewProps, StaffView (component), staffView (request → element).

import { type CSSProperties, type ReactElement, useEffect, useLayoutEffect, useRef, useState } from 'react';
import {
  type StaffRequest, fitScale, noteColours, paperColour, selfSizedHeight, staffCaption,
  staffColourKey, staffInitialHeight, staffRedrawKey, staffWidth,
} from '../staff';
import { palette } from './palette';
import { arabicFontFamily } from '../font';

export interface StaffViewProps extends StaffRequest {
  /** Read by screen readers instead of the notes' names. */
  caption?: string;
  /** Draws the bare staff while there are no notes (a staff the student fills), instead of nothing. */
  showEmpty?: boolean;
}

const visuallyHidden: CSSProperties = {
  position: 'absolute', width: 1, height: 1, overflow: 'hidden', clip: 'rect(0 0 0 0)', whiteSpace: 'nowrap',
};

const scrollHintAr = 'المدرج أعرض من مكانه — مرّره إلى اليمين لترى بقيّته';
const scrollHint: CSSProperties = {
  position: 'sticky', left: 0, margin: '4px 0 6px', fontSize: 13, color: palette.muted, fontFamily: arabicFontFamily,
};

type Engraving = typeof import('./staffEngraving');

/**
 * The engraver once it and its music fonts are loaded. VexFlow and its fonts are most of the
 * page's script, and the main window opens on screens without a staff, so they load on first use.
 */
function useEngraving(): Engraving | null {
  const [engraving, setEngraving] = useState<Engraving | null>(null);
  useEffect(() => {
    let live = true;
    void import('./staffEngraving').then(async (loaded) => {
      await loaded.musicFontsReady();
      if (live) setEngraving(loaded);
    });
    return () => {
      live = false;
    };
  }, []);
  return engraving;
}

/**
 * The width of the element the returned ref is put on, followed from the moment it appears: a
 * staff that starts empty draws no frame until its first note, and must fit from then on.
 */
function useContainerWidth(): [number, (element: HTMLElement | null) => void] {
  const [element, setElement] = useState<HTMLElement | null>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    if (!element) return;
    setWidth(element.clientWidth);
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver((entries) => setWidth(entries[0].contentRect.width));
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return [width, setElement];
}

export function StaffView(props: StaffViewProps): ReactElement | null {
  const host = useRef<HTMLDivElement>(null);
  const latest = useRef(props);
  latest.current = props;
  const engraving = useEngraving();
  const [containerWidth, frame] = useContainerWidth();
  const [autoHeight, setAutoHeight] = useState(staffInitialHeight);
  const [failure, setFailure] = useState<string | null>(null);

  const width = staffWidth(props.notes.length);
  const height = props.height ?? autoHeight;
  const redrawKey = staffRedrawKey(props);
  const colourKey = staffColourKey(props);
  const empty = props.notes.length === 0 && !props.showEmpty;

  useLayoutEffect(() => {
    const target = host.current;
    if (!engraving || !target || empty) return;
    const request = latest.current;
    try {
      const { svg, measure } = engraving.engraveStaff(target, request, height);
      const rows = engraving.drawStaffOverlay(svg, request, measure);
      setFailure(null);
      if (request.height === undefined) {
        const wanted = selfSizedHeight(rows, !!request.showDegrees);
        setAutoHeight((current) => (Math.abs(wanted - current) > 1 ? wanted : current));
      }
    } catch (error) {
      target.replaceChildren();
      setFailure(error instanceof Error ? error.message : String(error));
    }
  }, [redrawKey, engraving, height, empty]);

  // After every engraving too: a new engraving starts in the default ink.
  useLayoutEffect(() => {
    const svg = host.current?.querySelector('svg');
    if (engraving && svg) engraving.colourNotes(svg, noteColours(latest.current));
  }, [colourKey, redrawKey, engraving, height, empty]);

  if (empty) return null;
  const scale = fitScale(containerWidth, width);
  const scrolls = containerWidth > 0 && width * scale > containerWidth + 0.5;
  return (
    // Left to right, so a staff too wide to shrink further scrolls from its clef onwards.
    // A staff that scrolls takes keyboard focus, so that it can be scrolled without a pointer.
    <figure ref={frame} tabIndex={scrolls ? 0 : undefined}
      style={{ margin: 0, width: '100%', position: 'relative', overflowX: 'auto', direction: 'ltr' }}>
      <figcaption dir="rtl" style={visuallyHidden}>{staffCaption(props.notes, props.caption)}</figcaption>
      <div
        className="staff-panel"
        style={{
          width: width * scale, height: failure ? 'auto' : height * scale, overflow: 'hidden',
          background: paperColour, direction: 'ltr', borderRadius: 6,
        }}
      >
        {failure && (
          <p role="alert" style={{ color: palette.review, margin: 0, padding: 12, direction: 'rtl', fontFamily: arabicFontFamily }}>
            {`تعذّر رسم المدرج: ${failure}`}
          </p>
        )}
        <div
          ref={host}
          aria-hidden="true"
          className="staff-engraving"
          style={{
            // Kept rendered (not display: none) so a later engraving can still be measured.
            width, height: failure ? 0 : height, transform: `scale(${scale})`, transformOrigin: 'top left',
          }}
        />
      </div>
      {/* The end of a scrolled staff is out of sight: say so, below the paper and above the
          scrollbar, and keep the line in view while the staff scrolls under it. */}
      {scrolls && (
        <p className="staff-scroll-hint" dir="rtl" style={{ ...scrollHint, width: containerWidth }}>{scrollHintAr}</p>
      )}
    </figure>
  );
}

/** The staff panel for a request, for callers that build elements from data. */
export function staffView(request: StaffViewProps): ReactElement {
  return <StaffView {...request} />;
}
