// The camera assist under the setup checklist: offered once a check has kept failing, it sends one
// frame only when the student presses its button, and shows the fix for the cause that comes back.
// Exports: AssistBlockProps, AssistBlock.
import { useEffect, useReducer, useRef, useState } from 'react';
import { grantsInForce } from '../../community/accountStore';
import { translate } from '../../practice/strings';
import {
  askAssist, assistState, trackFailing, type AssistFailure, type Diagnosis, type FailingItem, type FrameEncoder, type FrameSurface,
} from './assist';
import type { ChecklistItem, FramingQuality } from '../framing/framing';

export interface AssistBlockProps<S extends FrameSurface> {
  /** The checklist as last shown; each new copy is one refresh. */
  items: readonly ChecklistItem[];
  /** The running camera's video surface, read when the button is pressed. */
  surface: () => S | null;
  encode: FrameEncoder<S>;
  quality: () => FramingQuality;
  instrument: string;
  /** The UI clock in seconds. */
  now?: () => number;
}

type BlockState =
  | { kind: 'idle' }
  | { kind: 'asking' }
  | { kind: 'answered'; diagnosis: Diagnosis }
  | { kind: 'failed'; failure: AssistFailure };

const REFRESH_MS = 250;
const uiClock = () => performance.now() / 1000;

function Answer({ diagnosis }: { diagnosis: Diagnosis }) {
  return (
    <>
      <p className="assist-fix" data-cause={diagnosis.cause}>{translate(`vision.assist.cause.${diagnosis.cause}`)}</p>
      {diagnosis.sawAr !== null && (
        <p className="small" data-part="assist-saw">{`${translate('vision.assist.sawTitle')}: ${diagnosis.sawAr}`}</p>
      )}
      <p className="muted small">{translate('vision.assist.scope')}</p>
    </>
  );
}

/** The state is judged again on a timer too, so the wait ends on time even when the checklist holds still. */
function useFailingItem(items: readonly ChecklistItem[], now: number): FailingItem | null {
  const [, tick] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const timer = setInterval(tick, REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  const failing = useRef<FailingItem | null>(null);
  failing.current = trackFailing(failing.current, items, now);
  return failing.current;
}

export function AssistBlock<S extends FrameSurface>({ items, surface, encode, quality, instrument, now = uiClock }: AssistBlockProps<S>) {
  const [granted] = useState(() => grantsInForce().assist);
  const [block, setBlock] = useState<BlockState>({ kind: 'idle' });
  // Set on every mount, not only at creation: a remounted block (as development builds do to each
  // effect) must still take its answer.
  const live = useRef(false);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  const at = now();
  const failing = useFailingItem(items, at);
  const state = assistState(granted, failing, at);
  if (state === 'unconfigured' || state === 'settled' || (state === 'waiting' && block.kind === 'idle')) return null;

  const asking = block.kind === 'asking';
  const ask = async () => {
    if (failing === null || asking) return;
    setBlock({ kind: 'asking' });
    const outcome = await askAssist(surface(), { failing: failing.id, quality: quality(), instrument, now: now() }, encode);
    if (!live.current) return;
    setBlock(outcome.ok ? { kind: 'answered', diagnosis: outcome.diagnosis } : { kind: 'failed', failure: outcome.failure });
  };

  return (
    <section className="mirror-assist" data-part="assist" data-assist={state} data-block={block.kind}>
      {block.kind === 'answered' && <Answer diagnosis={block.diagnosis} />}
      {block.kind === 'failed' && (
        <p className="notice warning" role="status" data-failure={block.failure}>{translate(`vision.assist.failure.${block.failure}`)}</p>
      )}
      <div className="row">
        <button type="button" data-action="assist" disabled={state !== 'ready' || asking} onClick={ask}>
          {translate(asking ? 'vision.assist.asking' : 'vision.assist.ask')}
        </button>
        <span className="muted small">{translate(state === 'spent' ? 'vision.assist.spent' : 'vision.assist.sending')}</span>
      </div>
    </section>
  );
}
