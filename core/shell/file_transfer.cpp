#include "core/shell/file_transfer.h"

#include <cstdio>
#include <string_view>

#include "core/shell/windows.h"

namespace ludara::shell {
namespace {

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
    g_free(path);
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
}

}  // namespace

bool isPageMade(const char* uri) {
  std::string_view address = uri ? uri : "";
  if (address.starts_with("data:")) return true;
  constexpr std::string_view kBlob = "blob:";
  return address.starts_with(kBlob) && isOwnPage(std::string(address.substr(kBlob.size())).c_str());
}

FileTransfer::FileTransfer(WebKitWebContext* context, WebKitWebView* view) : m_view(view) {
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), this);
}

}  // namespace ludara::shell
