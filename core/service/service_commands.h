#pragma once
#include "core/bridge/dispatcher.h"
#include "core/platform/desktop.h"

namespace ludara::service {

// Registers the fifteen service commands (answered from the worker pool) and the two local
// commands `reveal_file` and `open_download_page` (answered at once; they only start a
// system program), with the platform's own desktop.
void registerServiceCommands(Dispatcher& dispatcher);

// The same with a desktop of the caller's choosing.
void registerServiceCommands(Dispatcher& dispatcher, platform::Desktop& desktop);

}  // namespace ludara::service
