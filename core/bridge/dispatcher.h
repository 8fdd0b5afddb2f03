#pragma once
#include <functional>
#include <map>
#include <string>

#include "core/bridge/args.h"
#include "core/bridge/json.h"
#include "core/bridge/worker_pool.h"

namespace ludara {

// The answer to one invocation: a JSON result, or a rejection with its text.
struct Outcome {
  bool ok = true;
  Json value;
  std::string rejection;
};

// Routes invocations by command name. A command's handler reads its arguments (an ArgError
// rejects the invocation before anything happens) and either answers at once on the calling
// thread, or returns a task that runs on the worker pool and answers when it completes.
class Dispatcher {
 public:
  using Handler = std::function<Json(const Args&)>;
  using Task = std::function<Json()>;
  using AsyncHandler = std::function<Task(const Args&)>;
  // May be called on the calling thread or on a worker thread.
  using Respond = std::function<void(Outcome)>;

  explicit Dispatcher(WorkerPool& pool) : m_pool(pool) {}

  void add(std::string name, Handler handler);
  void addAsync(std::string name, AsyncHandler handler);
  bool has(const std::string& name) const { return m_commands.count(name) != 0; }

  void dispatch(const std::string& name, const Json& args, Respond respond) const;

 private:
  struct Entry {
    Handler now;
    AsyncHandler later;
  };
  void insert(std::string name, Entry entry);

  WorkerPool& m_pool;
  std::map<std::string, Entry> m_commands;
};

}  // namespace ludara
