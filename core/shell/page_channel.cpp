#include "core/shell/page_channel.h"

#include <chrono>
#include <memory>
#include <variant>

#include "core/shell/page_message.h"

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

gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data) {
  const auto* dispatcher = static_cast<const Dispatcher*>(data);
  auto read = readPageMessage(message);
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

// The web view drops a message that holds a value it cannot copy out of the page (a function, a
// symbol) without emitting the signal, and the page's promise then waits for ever; and it copies
// whatever is posted into this process on the main thread (a text of 50 MB holds the window for
// over a second) before readPageMessage can look at it. So the page world's postMessage is wrapped
// before any page script runs: anything but a text, or a text longer than a command can be, is
// refused at once in the page, with the words readPageMessage would use.
std::string textOnlyChannel() {
  return "(() => {\n  const kMaxCommandBytes = " + std::to_string(kMaxCommandMessageBytes) + ";" + R"js(
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ludara;
  if (!handler) return;
  const proto = Object.getPrototypeOf(handler);
  const post = proto.postMessage;
  const kindOf = (v) => v === undefined ? 'undefined' : v === null ? 'null'
    : typeof v === 'boolean' ? 'a boolean' : typeof v === 'number' ? 'a number'
    : Array.isArray(v) ? 'a list' : typeof v === 'function' ? 'a function'
    : typeof v === 'object' ? 'an object' : 'a value JSON cannot carry';
  Object.defineProperty(proto, 'postMessage', {
    configurable: true,
    writable: true,
    value: function postMessage(message) {
      if (typeof message !== 'string') {
        return Promise.reject(new Error('a command message is the JSON text of {command, args}, got ' + kindOf(message)));
      }
      if (message.length > kMaxCommandBytes) {
        return Promise.reject(new Error('a command message is at most ' + kMaxCommandBytes +
          ' bytes of JSON, got more than ' + message.length));
      }
      return post.call(this, message);
    },
  });
})();)js";
}

}  // namespace

void connectCommandChannel(WebKitUserContentManager* manager, const Dispatcher& dispatcher) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "ludara", nullptr);
  WebKitUserScript* textOnly = webkit_user_script_new(
      textOnlyChannel().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, textOnly);
  webkit_user_script_unref(textOnly);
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
