// An in-page confirmation: the web view's own confirm() is an English dialog of the system, out
// of place in an Arabic window. Focus moves into it and stays there, Escape or the backdrop
// cancels, and focus goes back where it was when it closes.
import { useEffect, useId, useRef, type KeyboardEvent, type ReactNode } from 'react';

interface ConfirmDialogProps {
  message: string;
  confirmLabel: string;
  cancelLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
  // What the question is about, shown under it (e.g. what a file holds).
  children?: ReactNode;
}

export function ConfirmDialog({ message, confirmLabel, cancelLabel, onConfirm, onCancel, children }: ConfirmDialogProps) {
  const messageId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const before = document.activeElement;
    // The harmless answer takes the focus, so that a stray Enter does not erase anything.
    cancel.current?.focus();
    return () => {
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      onCancel();
    } else if (event.key === 'Tab') {
      const buttons = [...(dialog.current?.querySelectorAll('button') ?? [])];
      const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
      const next = (at + (event.shiftKey ? buttons.length - 1 : 1)) % buttons.length;
      event.preventDefault();
      buttons[next]?.focus();
    }
  };

  return (
    <div className="confirm-backdrop" onClick={(event) => event.target === event.currentTarget && onCancel()}>
      <div ref={dialog} className="confirm-dialog" role="alertdialog" aria-modal="true"
        aria-labelledby={messageId} dir="rtl" onKeyDown={onKeyDown}>
        <p id={messageId}>{message}</p>
        {children}
        <div className="row wrap">
          <button type="button" className="danger" onClick={onConfirm}>{confirmLabel}</button>
          <button type="button" ref={cancel} onClick={onCancel}>{cancelLabel}</button>
        </div>
      </div>
    </div>
  );
}
