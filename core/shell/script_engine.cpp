#include "core/shell/script_engine.h"

#include <jsc/jsc.h>

#include <cstdlib>

namespace ludara::shell {
namespace {

// The engine compiles a function once it has run this often (its own counts are 500, 100, 1000
// and 1000). Most of the page's code runs a few hundred times while the page starts and then rests;
// compiling it held about 5 MB in the page's process at idle. Code that runs hot (grading, the
// transcription of a hummed take) reaches these counts within milliseconds and runs as fast as
// before; WebAssembly has counts of its own and is not affected.
constexpr const char* kPageCompileCounts[][2] = {
    {"JSC_thresholdForJITAfterWarmUp", "5000"},
    {"JSC_thresholdForJITSoon", "1000"},
    {"JSC_thresholdForOptimizeAfterWarmUp", "20000"},
    {"JSC_thresholdForOptimizeSoon", "5000"},
};

}  // namespace

void tuneScriptEngines() {
  for (const auto& [name, value] : kPageCompileCounts) setenv(name, value, /*overwrite=*/0);
  // This process only reads the page's messages into values: no machine code is worth its
  // memory here (about 1 MB).
  jsc_options_set_boolean(JSC_OPTIONS_USE_JIT, FALSE);
}

}  // namespace ludara::shell
