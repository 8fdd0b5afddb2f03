export function wavBytes(samples: Int16Array, sampleRate: number): Buffer;
