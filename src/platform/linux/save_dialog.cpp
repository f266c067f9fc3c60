#include "platform/linux/save_dialog.h"

#include <future>
#include <memory>
#include <stdexcept>

namespace vesmaro::platform {

namespace {
using Answer = std::promise<std::optional<std::filesystem::path>>;

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
  std::optional<std::filesystem::path> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = std::filesystem::path(file);
      g_free(file);
    }
  }
  answer->set_value(chosen);
  g_object_unref(dialog);
}
}  // namespace

std::optional<std::filesystem::path> GtkSaveDialog::choose_save_path(const std::string& proposed_name) {
  auto answer = std::make_shared<std::unique_ptr<Answer>>(std::make_unique<Answer>());
  auto result = (*answer)->get_future();
  post_([answer, proposed_name, parent = parent_] {
    GtkWindow* owner = parent ? parent() : nullptr;
    // No title of its own, no start folder and no filters: the system's defaults.
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, owner, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, proposed_name.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), owner != nullptr);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), answer->release());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
  // A task that never ran (the loop is gone) breaks the promise: that is a dialog failure.
  return result.get();
}

}  // namespace vesmaro::platform
