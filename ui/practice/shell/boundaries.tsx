// Error boundaries: one around the screen, so the sidebar and dock survive a failing screen, and
// one around everything, which replaces the window's content when the frame itself fails.
import { Component, Fragment, type ErrorInfo, type ReactNode } from 'react';
import { translate } from '../strings';
import { recordEvent } from '../store/usageLog';

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

interface ScreenBoundaryProps {
  resetKey: string;
  where: string;
  onBack: () => void;
  children: ReactNode;
}

interface ScreenBoundaryState {
  error: unknown;
  failed: boolean;
  resetKey: string;
  generation: number;
}

export class ScreenBoundary extends Component<ScreenBoundaryProps, ScreenBoundaryState> {
  state: ScreenBoundaryState = { error: undefined, failed: false, resetKey: this.props.resetKey, generation: 0 };

  static getDerivedStateFromError(error: unknown): Partial<ScreenBoundaryState> {
    return { error, failed: true };
  }

  static getDerivedStateFromProps(props: ScreenBoundaryProps, state: ScreenBoundaryState): Partial<ScreenBoundaryState> | null {
    return props.resetKey === state.resetKey ? null : { error: undefined, failed: false, resetKey: props.resetKey };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    recordEvent('render_error', {
      where: this.props.where || 'unknown',
      message: messageOf(error),
      componentStack: (info.componentStack ?? '').slice(0, 2000),
    });
  }

  private retry = (): void => {
    // A new key makes React build the screen again from scratch, state included.
    this.setState((s) => ({ error: undefined, failed: false, generation: s.generation + 1 }));
  };

  render(): ReactNode {
    if (!this.state.failed) return <Fragment key={this.state.generation}>{this.props.children}</Fragment>;
    return (
      <div className="notice warning" role="alert">
        <strong>{translate('error.card')}</strong>
        <p className="error-message">{messageOf(this.state.error)}</p>
        <div className="row">
          <button type="button" onClick={this.retry}>{translate('error.retry')}</button>
          <button type="button" onClick={this.props.onBack}>{translate('error.back')}</button>
        </div>
      </div>
    );
  }
}

const PAGE_STYLE = {
  padding: 24,
  color: '#e8dcc8',
  background: '#141210',
  fontFamily: 'system-ui, sans-serif',
  lineHeight: 1.8,
  minHeight: '100vh',
  boxSizing: 'border-box',
} as const;

export class TopBoundary extends Component<{ children: ReactNode }, { error: unknown; failed: boolean }> {
  state = { error: undefined as unknown, failed: false };

  static getDerivedStateFromError(error: unknown) {
    return { error, failed: true };
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div dir="rtl" lang="ar" style={PAGE_STYLE} role="alert">
        <h1 style={{ fontSize: 20, margin: 0 }}>تعذّر تشغيل التطبيق</h1>
        <p style={{ opacity: 0.85 }}>{messageOf(this.state.error)}</p>
        <p style={{ fontSize: 13, opacity: 0.6 }}>تقدّمك محفوظ. أعد فتح التطبيق، وإن تكرّر الأمر فأخبرني بالرسالة أعلاه.</p>
      </div>
    );
  }
}
