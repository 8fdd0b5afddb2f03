#include "core/shell/page_channel.h"

#include <chrono>
#include <memory>
#include <variant>

#include "core/bridge/json_limits.h"

namespace ludara::shell {
namespace {

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  Outcome outcome;
};

gboolean deliverReply(gpointer data) {
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  if (pending->outcome.ok) {
    std::string text = pending->outcome.value.dump();
    JSCValue* value = jsc_value_new_from_json(pending->context, text.c_str());
    webkit_script_message_reply_return_value(pending->reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(pending->reply,
                                                      pending->outcome.rejection.c_str());
  }
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  return G_SOURCE_REMOVE;
}

// Reads {command: string, args: any} from the page, or why it is refused.
std::variant<CommandMessage, std::string> readMessage(JSCValue* message) {
  char* text = jsc_value_to_json(message, 0);
  if (!text) return std::string("a command message is {command, args}");
  auto read = readCommandMessage(text);
  g_free(text);
  return read;
}

gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data) {
  const auto* dispatcher = static_cast<const Dispatcher*>(data);
  auto read = readMessage(message);
  if (const auto* refusal = std::get_if<std::string>(&read)) {
    webkit_script_message_reply_return_error_message(reply, refusal->c_str());
    return TRUE;
  }
  const auto& [command, args] = std::get<CommandMessage>(read);
  webkit_script_message_reply_ref(reply);
  JSCContext* context = jsc_value_get_context(message);
  g_object_ref(context);
  dispatcher->dispatch(command, args, [reply, context](Outcome outcome) {
    // Always through the main loop, even when already on it, so the page sees one order.
    g_main_context_invoke(nullptr, deliverReply, new PendingReply{reply, context, std::move(outcome)});
  });
  return TRUE;
}

double wallMillis() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string millisText(double ms) { return Json(ms).dump(); }

}  // namespace

void connectCommandChannel(WebKitUserContentManager* manager, const Dispatcher& dispatcher) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "ludara", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::ludara", G_CALLBACK(onMessage),
                   const_cast<Dispatcher*>(&dispatcher));
}

WebViewEventSink::WebViewEventSink(WebKitWebView* view, bool stamped)
    : m_view(view), m_stamped(stamped), m_originMs(stamped ? wallMillis() : 0) {
  g_signal_connect_swapped(view, "destroy", G_CALLBACK(detach), this);
}

void WebViewEventSink::detach(WebViewEventSink* self) {
  std::lock_guard lock(self->m_mutex);
  self->m_view = nullptr;
  self->m_waiting.clear();
}

void WebViewEventSink::emit(std::string_view name, std::string payloadJson) {
  bool first = false;
  {
    std::lock_guard lock(m_mutex);
    if (!m_view) return;
    first = m_waiting.empty();
    m_waiting.push_back({std::string(name), std::move(payloadJson), m_stamped ? wallMillis() : 0});
  }
  if (first) g_idle_add_full(G_PRIORITY_DEFAULT, flush, this, nullptr);
}

gboolean WebViewEventSink::flush(gpointer data) {
  auto* self = static_cast<WebViewEventSink*>(data);
  std::vector<Waiting> batch;
  WebKitWebView* view = nullptr;
  {
    std::lock_guard lock(self->m_mutex);
    batch.swap(self->m_waiting);
    view = self->m_view;
  }
  if (!view || batch.empty()) return G_SOURCE_REMOVE;
  std::string script = "window.__ludaraDeliver&&window.__ludaraDeliver([";
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (i) script += ',';
    script += '[' + Json(batch[i].name).dump() + ',' + batch[i].payloadJson + ']';
  }
  script += ']';
  if (self->m_stamped) {
    script += ",{\"originMs\":" + millisText(self->m_originMs) + ",\"emittedMs\":[";
    for (std::size_t i = 0; i < batch.size(); ++i) script += (i ? "," : "") + millisText(batch[i].emittedMs);
    script += "],\"flushedMs\":" + millisText(wallMillis()) + '}';
  }
  script += ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return G_SOURCE_REMOVE;
}

}  // namespace ludara::shell
