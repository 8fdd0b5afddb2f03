#pragma once

namespace ludara::shell {

// Sets how the JavaScript engine compiles, in this process and in the page's process started
// later. Call before the first web view is made. A variable the user has set already is kept.
void tuneScriptEngines();

}  // namespace ludara::shell
