// Engraving one treble staff with VexFlow (Bravura, bundled as a data: URL, nothing fetched)
// and laying the Arabic overlay over it, measured from the engraved SVG.
// Exports: StaffColumn, StaffMeasure, musicFontsReady, engraveStaff, colourNotes, drawStaffOverlay.

import {
  Accidental, BarlineType, Dot, Formatter, Renderer, Stave, StaveNote, Tuplet, Voice, VoiceMode,
} from 'vexflow/bravura';
import { intervalName } from '../notes';
import {
  type OverlayRows, type StaffRequest, bracketLevels, bracketRowStep, degreeText, engravedNotes, overlayNoteName,
  overlayRows, staffWidth,
} from '../staff';
import { arabicFontFamily } from '../font';

export interface StaffColumn {
  x: number;
  width: number;
}

export interface StaffMeasure {
  columns: StaffColumn[];
  noteBottom: number;
  staveTop: number;
}

const svgNs = 'http://www.w3.org/2000/svg';
const overlayInk = '#8a6828';
const overlayLabel = '#6b5320';
const noteNameInk = '#4a3a28';

let fontsLoading: Promise<void> | null = null;

/**
 * VexFlow measures glyph widths with the music font itself, so nothing may be engraved before
 * Bravura is loaded. The bravura entry registers the faces; this waits for them.
 */
export function musicFontsReady(): Promise<void> {
  if (typeof document === 'undefined' || !('fonts' in document)) return Promise.resolve();
  fontsLoading ??= Promise.all([document.fonts.load('30pt Bravura'), document.fonts.load('12pt Academico')])
    .then(() => undefined, () => undefined);
  return fontsLoading;
}

function buildNotes(request: StaffRequest): StaveNote[] {
  return engravedNotes(request).map((spec) => {
    const note = new StaveNote({ keys: [spec.key], duration: spec.duration, autoStem: !spec.rest });
    if (spec.dotted) Dot.buildAndAttach([note], { all: true });
    if (spec.accidentalCode) note.addModifier(new Accidental(spec.accidentalCode), 0);
    return note;
  });
}

function buildTuplets(request: StaffRequest, notes: StaveNote[]): Tuplet[] {
  return (request.tuplets ?? [])
    .map((group) => group.map((i) => notes[i]).filter((note): note is StaveNote => note !== undefined))
    .filter((group) => group.length >= 2)
    .map((group) => new Tuplet(group, { numNotes: group.length, notesOccupied: 2 }));
}

// VexFlow's own boxes, not the SVG's: a text element's box spans the music font's whole line
// height, far below the glyph it draws.
function measure(notes: StaveNote[], stave: Stave): StaffMeasure {
  const columns: StaffColumn[] = [];
  let noteBottom = stave.getYForLine(4);
  for (const note of notes) {
    const box = note.getBoundingBox();
    columns.push({ x: box.getX(), width: box.getW() });
    noteBottom = Math.max(noteBottom, box.getY() + box.getH());
  }
  return { columns, noteBottom, staveTop: stave.getYForLine(0) };
}

/** Engraves the request into host (replacing what was there) and measures the result. */
export function engraveStaff(host: HTMLElement, request: StaffRequest, height: number): { svg: SVGSVGElement; measure: StaffMeasure } {
  host.replaceChildren();
  const width = staffWidth(request.notes.length);
  const renderer = new Renderer(host as HTMLDivElement, Renderer.Backends.SVG);
  renderer.resize(width, height);
  const context = renderer.getContext();
  context.setFont('Arial', 12);

  const stave = new Stave(10, 40, width - 24).addClef('treble', 'default', request.clef === 'treble8vb' ? '8vb' : undefined);
  if (request.doubleBar) stave.setEndBarType(BarlineType.DOUBLE);
  stave.setContext(context).draw();

  const notes = buildNotes(request);
  // A staff waiting for its first note is the bare stave and clef.
  if (notes.length > 0) {
    const tuplets = buildTuplets(request, notes);
    // Not strict: a lesson's notes need not fill whole bars.
    const voice = new Voice({ numBeats: request.notes.length, beatValue: 4 }).setMode(VoiceMode.SOFT);
    voice.addTickables(notes);
    new Formatter().joinVoices([voice]).format([voice], width - 136);
    voice.draw(context, stave);
    for (const tuplet of tuplets) tuplet.setContext(context).draw();
  }

  const svg = host.querySelector('svg');
  if (!svg) throw new Error('no SVG surface');
  return { svg, measure: measure(notes, stave) };
}

/**
 * Inks each engraved note in its colour, in place. A note's group holds its ledger lines and its
 * transparent pointer box directly, both of which keep the staff's own look; its stem, head,
 * accidental, dots and flag sit in groups below it. Those are drawn in the page's default ink
 * (no fill or stroke of their own), and "none" marks the side of a shape that is not painted.
 */
export function colourNotes(svg: SVGSVGElement, colours: readonly (string | null)[]): void {
  const notes = svg.querySelectorAll(':scope > .vf-stavenote');
  if (notes.length !== colours.length) return;
  notes.forEach((note, i) => {
    const ink = colours[i];
    for (const part of note.querySelectorAll(':scope > g *')) {
      for (const side of ['fill', 'stroke']) {
        if (part.getAttribute(side) === 'none') continue;
        if (ink) part.setAttribute(side, ink);
        else part.removeAttribute(side);
      }
    }
  });
}

function svgElement(name: string, attributes: Record<string, string | number>, text?: string): SVGElement {
  const element = document.createElementNS(svgNs, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  if (text !== undefined) element.textContent = text;
  return element;
}

function label(x: number, y: number, text: string, size: number, fill: string, bold = false): SVGElement {
  return svgElement('text', {
    // Right to left, so that "٣/٤ تون" keeps its number before the word.
    x, y, fill, 'font-size': `${size}px`, 'font-family': arabicFontFamily, 'text-anchor': 'middle', direction: 'rtl',
    ...(bold ? { 'font-weight': 'bold' } : {}),
  }, text);
}

function centre(column: StaffColumn): number {
  return column.x + column.width / 2;
}

function drawArcs(layer: SVGElement, request: StaffRequest, columns: StaffColumn[], staveTop: number): void {
  for (let i = 0; i + 1 < columns.length; i++) {
    const c1 = centre(columns[i]);
    const c2 = centre(columns[i + 1]);
    const mid = (c1 + c2) / 2;
    layer.append(svgElement('path', {
      d: `M ${c1} ${staveTop - 6} Q ${mid} ${staveTop - 26} ${c2} ${staveTop - 6}`,
      fill: 'none', stroke: overlayInk, 'stroke-width': 1.2, class: 'staff-arc',
    }));
    // An interval's size has no direction: a descending whole tone still reads "١ تون".
    const steps = Math.abs(request.notes[i + 1].qIndex - request.notes[i].qIndex);
    layer.append(label(mid, staveTop - 30, intervalName(steps), 11, overlayLabel));
  }
}

function drawBrackets(layer: SVGElement, request: StaffRequest, columns: StaffColumn[], rows: OverlayRows): void {
  const brackets = request.brackets ?? [];
  const levels = bracketLevels(brackets);
  brackets.forEach((bracket, i) => {
    const first = columns[bracket.from];
    const last = columns[bracket.to];
    if (!first || !last) return;
    const x1 = first.x;
    const x2 = last.x;
    const line = rows.bracketLine + levels[i] * bracketRowStep;
    layer.append(svgElement('path', {
      d: `M ${x1 - 6} ${line - 6} L ${x1 - 6} ${line} L ${x2 + 14} ${line} L ${x2 + 14} ${line - 6}`,
      fill: 'none', stroke: overlayInk, 'stroke-width': 1.2, class: 'staff-bracket',
    }));
    layer.append(label((x1 + x2) / 2, rows.bracketLabel + levels[i] * bracketRowStep, bracket.labelAr, 11, overlayLabel));
  });
}

/**
 * Lays names, degrees, arcs and brackets over the engraving; returns the rows used, from which
 * the view takes its own height. Nothing is drawn unless every note was measured.
 */
export function drawStaffOverlay(svg: SVGSVGElement, request: StaffRequest, measured: StaffMeasure): OverlayRows {
  const brackets = request.brackets ?? [];
  const rows = overlayRows(measured.noteBottom, brackets.length > 0 ? Math.max(...bracketLevels(brackets)) + 1 : 0);
  const { columns } = measured;
  if (columns.length !== request.notes.length) return rows;
  const layer = svgElement('g', { class: 'staff-overlay' });
  if (request.showIntervalArcs) drawArcs(layer, request, columns, measured.staveTop);
  drawBrackets(layer, request, columns, rows);
  columns.forEach((column, i) => {
    if (request.showNoteNames || request.showEasternNames) {
      const name = overlayNoteName(request.notes, i, !!request.showEasternNames);
      layer.append(label(centre(column), rows.noteNames, name, 12.5, noteNameInk));
    }
    if (request.showDegrees) layer.append(label(centre(column), rows.degrees, degreeText(i), 12, overlayInk, true));
  });
  svg.append(layer);
  return rows;
}

