#pragma once

namespace ludara::shell {

// Starts GTK with no GL driver in this process. The main process only shows the pictures the
// page's process has drawn, which come over shared memory once this process has no EGL display;
// Mesa's software rasteriser and its LLVM would otherwise take about 25 MB here for nothing. The
// page's process still gets its driver: the environment is put back before it is started, since
// it aborts without an EGL display. Returns gtk_init_check's answer.
bool initGtkWithoutGl(int* argc, char*** argv);

}  // namespace ludara::shell
