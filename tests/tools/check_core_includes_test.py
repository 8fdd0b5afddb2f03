#!/usr/bin/env python3
"""Runs the Core include-direction check on small trees and compares its verdict and message."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else str(
    pathlib.Path(__file__).resolve().parents[2] / "tools" / "check_core_includes.py")

# name, files (path: text), whether the check passes, what its message must name.
CASES = [
    ("includes that point down pass", {
        "core/main.cpp": '#include "core/shell/windows.h"\n#include "core/audio/engine/bridge_commands.h"\n',
        "core/audio/engine/audio_engine.h": '#include "core/audio/synthesis/output.h"\n#include "core/bridge/event_sink.h"\n',
        "core/audio/synthesis/output.h": '#include "core/audio/analysis/capture.h"\n#include "core/audio/rings/spsc_ring.h"\n',
        "core/audio/analysis/capture.cpp": '#include "core/audio/rings/ring_drops.h"\n#include "core/audio/devices/audio_host.h"\n',
        "core/platform/linux/secret_keyring.cpp": '#include "core/app_config.h"\n#include "core/platform/credentials.h"\n',
        "core/service/update.cpp": '#  include <core/platform/files.h>\n#include "core/fatal.h"\n',
        "core/fatal.cpp": '#include "core/fatal.h"\n',
    }, True, []),
    ("a ring user reaching up into the engine", {
        "core/audio/analysis/capture.h": '#pragma once\n#include "core/audio/engine/spsc_ring.h"\n',
    }, False, ["core/audio/analysis/capture.h:2: includes core/audio/engine/spsc_ring.h",
               "core/audio/engine sits above core/audio/analysis"]),
    ("analysis reaching up into synthesis", {
        "core/audio/analysis/fft.cpp": '#include "core/audio/synthesis/voice.h"\n',
    }, False, ["core/audio/synthesis sits above core/audio/analysis"]),
    ("the bridge reaching up into a subfolder of the platform", {
        "core/bridge/dispatcher.cpp": '#include "core/platform/linux/linux_desktop.h"\n',
    }, False, ["core/platform sits above core/bridge"]),
    ("a shared header of core/ reaching up", {
        "core/fatal.h": '#include "core/bridge/json.h"\n',
    }, False, ["core/fatal.h:1", "core/bridge sits above core"]),
    ("folders on one level", {
        "core/shell/windows.h": '#include "core/service/service_commands.h"\n',
        "core/audio/rings/ring_drops.h": '#include "core/audio/devices/audio_host.h"\n',
    }, False, ["core/service sits beside core/shell", "core/audio/devices sits beside core/audio/rings"]),
    ("anything including the application's main", {
        "core/shell/windows.cpp": '#include "core/main.cpp"\n',
    }, False, ["core/main.cpp sits above core/shell"]),
    ("a folder that has no place in the order", {
        "core/audio/mixing/mixer.cpp": '#include "core/audio/rings/spsc_ring.h"\n',
        "core/audio/engine/audio_engine.cpp": '#include "core/audio/mixing/mixer.h"\n',
    }, False, ["core/audio/mixing/mixer.cpp: core/audio/mixing has no place",
               "includes core/audio/mixing/mixer.h, but core/audio/mixing has no place"]),
    ("a tree with no Core sources", {"core/README.md": "#include \"core/shell/windows.h\"\n"},
     False, ["no Core sources"]),
]


class CoreIncludeDirection(unittest.TestCase):
    def test_verdicts(self):
        for name, files, passes, named in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for path, text in files.items():
                    (pathlib.Path(root) / path).parent.mkdir(parents=True, exist_ok=True)
                    (pathlib.Path(root) / path).write_text(text)
                run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
                self.assertEqual(run.returncode == 0, passes, run.stderr)
                for text in named:
                    self.assertIn(text, run.stderr)


if __name__ == "__main__":
    unittest.main()
