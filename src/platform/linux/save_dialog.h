#pragma once
// The system save dialog for downloads, asked from a worker thread and shown on the main thread.

#include <gtk/gtk.h>

#include <functional>

#include "lib/transfer/download.h"

namespace vesmaro::platform {

class GtkSaveDialog final : public transfer::SaveDialog {
 public:
  using Post = std::function<void(std::function<void()>)>;
  GtkSaveDialog(Post post, std::function<GtkWindow*()> parent) : post_(std::move(post)), parent_(std::move(parent)) {}
  // Blocks the calling worker until the user has answered. Never call it on the main thread.
  std::optional<std::filesystem::path> choose_save_path(const std::string& proposed_name) override;

 private:
  Post post_;
  std::function<GtkWindow*()> parent_;
};

}  // namespace vesmaro::platform
