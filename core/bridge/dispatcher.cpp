/*
 * Keeps a table of handlers by command name and routes each invocation through it. Registration
 * fills one of an entry's two slots, and dispatch tests `now` to choose between answering on the
 * calling thread and posting a task to the pool.
 */
#include "core/bridge/dispatcher.h"

#include "core/fatal.h"

namespace ludara {

void Dispatcher::insert(std::string name, Entry entry) {
  // `name` is copied into the map rather than moved, so it is still whole for the message.
  if (!m_commands.emplace(name, std::move(entry)).second) fatal("command registered twice: " + name);
}

void Dispatcher::add(std::string name, Handler handler) {
  insert(std::move(name), Entry{std::move(handler), {}});
}

void Dispatcher::addAsync(std::string name, AsyncHandler handler) {
  insert(std::move(name), Entry{{}, std::move(handler)});
}

void Dispatcher::dispatch(const std::string& name, const Json& args, Respond respond) const {
  auto it = m_commands.find(name);
  if (it == m_commands.end()) {
    respond({false, nullptr, "unknown command `" + name + "`"});
    return;
  }
  static const Json kNoArgs = Json::object();
  const Json& object = args.is_null() ? kNoArgs : args;
  if (!object.is_object()) {
    respond({false, nullptr, "the arguments of command `" + name + "` must be an object"});
    return;
  }
  const Args reader(name, object);
  const Entry& entry = it->second;
  try {
    if (entry.now) {
      respond({true, entry.now(reader), {}});
      return;
    }
    // `reader` only refers to the arguments, so the handler must copy whatever its task needs
    // before it returns.
    Task task = entry.later(reader);
    m_pool.post([task = std::move(task), respond = std::move(respond)] { respond({true, task(), {}}); });
  } catch (const ArgError& e) {
    respond({false, nullptr, e.what()});
  }
}

}  // namespace ludara
