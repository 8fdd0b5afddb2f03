// Filming a take for its replay: the live picture drawn small and kept as JPEG, at the
// recorder's rate and within its cap.
import { ReplayRecorder } from './replay';

const FILM_WIDTH = 400;
const FILM_QUALITY = 0.55;

/** The take's low-rate film: small JPEG frames, one encoding at a time so that a slow encoder never piles up work. */
export class FilmCamera {
  readonly recorder = new ReplayRecorder<Blob>();
  private readonly surface = document.createElement('canvas');
  private encoding = false;

  shoot(video: HTMLVideoElement, t: number): void {
    if (this.encoding || !this.recorder.due(t) || !video.videoWidth || !video.videoHeight) return;
    this.surface.width = FILM_WIDTH;
    this.surface.height = Math.round((FILM_WIDTH * video.videoHeight) / video.videoWidth);
    const ctx = this.surface.getContext('2d');
    if (!ctx) return;
    ctx.drawImage(video, 0, 0, this.surface.width, this.surface.height);
    this.encoding = true;
    this.surface.toBlob((blob) => {
      this.encoding = false;
      if (blob) this.recorder.push(t, blob);
    }, 'image/jpeg', FILM_QUALITY);
  }
}
