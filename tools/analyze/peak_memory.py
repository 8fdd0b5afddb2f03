#!/usr/bin/env python3
"""Peak memory of ludara-analyze on a long WAV file, to show that it streams.

Usage: peak_memory.py PATH/TO/ludara-analyze [GIGABYTES]

Makes a sparse WAV file of eight-channel 32-bit float silence (default 1 GB; sparse, so it
takes no disk space and no time to write), runs the tool over it with its output discarded,
and prints the file size, the run time and the tool's peak resident memory. Exits 1 when the
peak is 100 MB or more.
"""
import os
import resource
import struct
import subprocess
import sys
import tempfile
import time

LIMIT_MB = 100


def wav_header(rate, channels, data_bytes):
    width = 4
    fmt = struct.pack('<HHIIHH', 3, channels, rate, rate * channels * width, channels * width, 8 * width)
    return (b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + data_bytes) + b'WAVE' +
            b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', data_bytes))


def main():
    tool = sys.argv[1]
    gigabytes = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    data_bytes = min(int(gigabytes * (1 << 30)), 0xFFFFFFF0) // 32 * 32
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'long.wav')
        with open(path, 'wb') as f:
            header = wav_header(48000, 8, data_bytes)
            f.write(header)
            f.truncate(len(header) + data_bytes)
        start = time.monotonic()
        run = subprocess.run([tool, path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        seconds = time.monotonic() - start
    peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    print(f'file {data_bytes / (1 << 20):.0f} MiB, {seconds:.1f} s, exit {run.returncode}, '
          f'peak resident memory {peak_mb:.1f} MiB (limit {LIMIT_MB})')
    if run.returncode != 0:
        print(run.stderr, end='')
    return 0 if run.returncode == 0 and peak_mb < LIMIT_MB else 1


if __name__ == '__main__':
    sys.exit(main())
