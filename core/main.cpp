/*
 * Starts the application: reads the switches, initialises GTK, registers the commands on one
 * dispatcher, creates the windows and the engine's event sink, then stays in the GTK main loop
 * until it quits. The handlers hold references to objects local to main, which stay valid because
 * the process exits without returning from it.
 */
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/audio/devices/rtaudio_host.h"
#include "core/audio/engine/bridge_commands.h"
#include "core/bridge/dispatcher.h"
#include "core/platform/credential_commands.h"
#include "core/platform/progress_copy.h"
#include "core/service/service_commands.h"
#include "core/shell/graphics_environment.h"
#include "core/shell/interface_language.h"
#include "core/shell/page_channel.h"
#include "core/shell/script_engine.h"
#include "core/shell/windows.h"

namespace {

// Arguments it does not know are skipped without an error, and argv is left as it was for the GTK
// initialisation that follows.
ludara::shell::ShellOptions readOptions(int argc, char** argv) {
  ludara::shell::ShellOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    if (std::strcmp(argv[i], "--stamp-events") == 0) options.stampEvents = true;
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ludara;
  shell::ShellOptions options = readOptions(argc, argv);
  shell::useInterfaceLanguage();
  if (!shell::initGtkWithoutGl(&argc, &argv)) {
    std::fputs("تعذّر تشغيل التطبيق: لا شاشة تُفتح عليها النافذة "
               "(no display: set DISPLAY, or start it from a desktop session)\n",
               stderr);
    return 1;
  }
  shell::tuneScriptEngines();
  g_set_prgname(config::kBundleId);
  g_set_application_name(config::kProductName);

  // Up to 64 jobs run at once; a 65th waits for a thread to come free.
  WorkerPool servicePool(64);
  Dispatcher dispatcher(servicePool);
  audio::EngineHandle engine;
  std::shared_ptr<audio::AudioHost> audioHost = audio::makeSystemHost();
  audio::registerAudioCommands(dispatcher, engine, audioHost);
  service::registerServiceCommands(dispatcher);
  platform::CredentialStore credentials(platform::systemKeyring());
  platform::registerCredentialCommands(dispatcher, credentials);
  platform::registerProgressCopyCommand(dispatcher, platform::progressCopyFolder());
  std::unique_ptr<shell::Windows> windows;
  // Captures the pointer variable by reference because it is still empty here; it must be filled
  // before `ready` is dispatched.
  dispatcher.add("ready", [&windows](const Args&) {
    windows->handOff();
    return Json(nullptr);
  });

  windows = std::make_unique<shell::Windows>(options, dispatcher);
  // The sink needs the main view, and the engine needs the sink, which fixes the order of these
  // steps.
  auto events = std::make_shared<shell::WebViewEventSink>(windows->mainView(), options.stampEvents);
  windows->reportSavedFilesTo(events);
  audio::startEngine(engine, audioHost, events);
  windows->handOffLater();
  gtk_main();

  // The audio thread and any service call still in flight are never joined: leave at once
  // rather than wait on a download or race the audio thread through static destruction.
  std::fflush(nullptr);
  std::_Exit(EXIT_SUCCESS);
}
