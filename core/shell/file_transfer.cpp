#include "core/shell/file_transfer.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "core/bridge/json.h"
#include "core/shell/windows.h"

namespace ludara::shell {
namespace {

// Kept on the download from the dialog's answer to its end.
constexpr const char* kChosenPath = "ludara-chosen-path";
constexpr const char* kCancelled = "ludara-cancelled";
constexpr const char* kFailed = "ludara-failed";

bool isPageDownload(WebKitDownload* download, const FileTransfer& files) {
  return webkit_download_get_web_view(download) == files.view() &&
         isPageMade(webkit_uri_request_get_uri(webkit_download_get_request(download)));
}

void onSaveChosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* download = static_cast<WebKitDownload*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    // The dialog has already asked before replacing a file.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, path);
    g_object_set_data_full(G_OBJECT(download), kChosenPath, path, g_free);
  } else {
    webkit_download_cancel(download);
  }
  g_object_unref(download);
  g_object_unref(dialog);
}

void askWhereToSave(WebKitDownload* download, const char* suggestedName, WebKitWebView* view) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "حفظ الملف", GTK_IS_WINDOW(window) ? GTK_WINDOW(window) : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "حفظ",
      "إلغاء");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Without a documents folder GTK would start in the process's working folder.
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  gtk_file_chooser_set_current_folder(chooser, documents ? documents : g_get_home_dir());
  gtk_file_chooser_set_current_name(chooser, suggestedName);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(onSaveChosen), g_object_ref(download));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void onDownloadFailed(WebKitDownload* download, GError* error, gpointer) {
  const bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  g_object_set_data(G_OBJECT(download), cancelled ? kCancelled : kFailed, GINT_TO_POINTER(1));
}

// WebKit ends every download with "finished", after "failed" when it failed or was cancelled.
void onDownloadFinished(WebKitDownload* download, gpointer data) {
  GObject* object = G_OBJECT(download);
  const bool written = g_object_get_data(object, kCancelled) == nullptr && g_object_get_data(object, kFailed) == nullptr;
  const auto* path = static_cast<const char*>(g_object_get_data(object, kChosenPath));
  static_cast<const FileTransfer*>(data)->reportSaved(written ? path : nullptr,
                                                      g_object_get_data(object, kCancelled) != nullptr);
}

void onOpenChosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  GSList* chosen = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)) : nullptr;
  if (chosen != nullptr) {
    std::vector<const char*> paths;
    for (GSList* item = chosen; item != nullptr; item = item->next) paths.push_back(static_cast<const char*>(item->data));
    paths.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, paths.data());
    g_slist_free_full(chosen, g_free);
  } else {
    webkit_file_chooser_request_cancel(request);
  }
  g_object_unref(request);
  g_object_unref(dialog);
}

// The page's file input, answered with the same kind of dialog as the save: WebKit's own dialog
// has an English title, and closing it with the keyboard left GTK a key event for a window it had
// already unrealized ("gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT…' failed").
gboolean onRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "فتح ملف", GTK_IS_WINDOW(window) ? GTK_WINDOW(window) : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "افتح", "إلغاء");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, webkit_file_chooser_request_get_select_multiple(request));
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_add_filter(chooser, filter);
  }
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  gtk_file_chooser_set_current_folder(chooser, documents ? documents : g_get_home_dir());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(onOpenChosen), g_object_ref(request));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return TRUE;  // the request is answered when the dialog is
}

gboolean onDecideDestination(WebKitDownload* download, gchar* suggestedName, gpointer data) {
  askWhereToSave(download, suggestedName, static_cast<const FileTransfer*>(data)->view());
  return TRUE;  // the destination is set, or the download cancelled, when the dialog is answered
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  const auto* files = static_cast<const FileTransfer*>(data);
  if (!isPageDownload(download, *files)) {
    std::fprintf(stderr, "ludara: refused a download of %s\n",
                 webkit_uri_request_get_uri(webkit_download_get_request(download)));
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), data);
  g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(onDownloadFinished), data);
}

}  // namespace

bool isPageMade(const char* uri) {
  std::string_view address = uri ? uri : "";
  if (address.starts_with("data:")) return true;
  constexpr std::string_view kBlob = "blob:";
  return address.starts_with(kBlob) && isOwnPage(std::string(address.substr(kBlob.size())).c_str());
}

void FileTransfer::reportSaved(const char* path, bool cancelled) const {
  if (!m_events) return;
  Json payload = {{"path", path ? Json(path) : Json(nullptr)}, {"cancelled", cancelled}};
  // A file name need not be UTF-8; a stray byte is shown as a replacement sign rather than lost.
  m_events->emit("file://saved", payload.dump(-1, ' ', false, Json::error_handler_t::replace));
}

FileTransfer::FileTransfer(WebKitWebContext* context, WebKitWebView* view) : m_view(view) {
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), this);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(onRunFileChooser), nullptr);
}

}  // namespace ludara::shell
