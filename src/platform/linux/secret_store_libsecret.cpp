/*
 * Reads, writes and deletes secrets in the desktop keyring through libsecret's blocking calls.
 * Every call runs beside a Deadline, whose thread cancels it when the time is up. A failed call
 * leaves a GError, which throw_error() logs and turns into a bridge::Failure, with either the text
 * of the operation or the one for an unavailable keyring. The store itself keeps no secret between
 * calls.
 */
#include "platform/linux/secret_store_libsecret.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vesmaro::platform {
namespace {

// D-Bus errors that mean "there is no keyring to talk to" rather than "this item failed".
bool is_unavailable(const GError* error) {
  // A cancelled call ends with G_IO_ERROR_CANCELLED, so a missed deadline counts as unavailable
  // here too.
  return error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
         (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_PROTOCOL);
}

// Cancels the call it guards once the time is up; ends with the call.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout) : cancellable_(g_cancellable_new()) {
    watcher_ = std::thread([this, timeout] {
      std::unique_lock lock(mutex_);
      // wait_for() returns the predicate's value, so false means the time ran out with the call
      // still going; a spurious wake-up does not cancel.
      if (!done_cv_.wait_for(lock, timeout, [this] { return done_; })) g_cancellable_cancel(cancellable_);
    });
  }
  // Sets done_ under the mutex so the watcher cannot miss it, and joins before releasing the
  // cancellable, which the thread may still use.
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    watcher_.join();
    g_object_unref(cancellable_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  GCancellable* cancellable() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  // Started in the constructor's body, when the mutex, the condition and the flag it reads already
  // exist.
  std::thread watcher_;
};

class LibsecretStore final : public secrets::SecretStore {
 public:
  LibsecretStore(std::string identity, std::chrono::milliseconds timeout)
      : identity_(std::move(identity)), timeout_(timeout) {
    schema_ = secret_schema_new(identity_.c_str(), SECRET_SCHEMA_NONE, "item", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
  }
  ~LibsecretStore() override { secret_schema_unref(schema_); }

  std::optional<std::string> get(const std::string& item) override {
    GError* error = nullptr;
    Deadline deadline(timeout_);
    gchar* value = secret_password_lookup_sync(schema_, deadline.cancellable(), &error, "item", item.c_str(), nullptr);
    if (error) throw_error(error, secrets::secret_texts::kReadFailed);
    // No error and no value: the keyring has no such item, which is an answer rather than a
    // failure.
    if (!value) return std::nullopt;
    std::string result(value);
    secret_password_free(value);
    return result;
  }

  void set(const std::string& item, const std::string& value) override {
    GError* error = nullptr;
    const std::string label = identity_ + " " + item;
    Deadline deadline(timeout_);
    const gboolean stored = secret_password_store_sync(schema_, SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                                       deadline.cancellable(), &error, "item", item.c_str(), nullptr);
    if (error) throw_error(error, secrets::secret_texts::kWriteFailed);
    if (!stored) throw bridge::Failure(secrets::secret_texts::kWriteFailed);
  }

  void remove(const std::string& item) override {
    GError* error = nullptr;
    Deadline deadline(timeout_);
    // The result is left unread: false without an error means nothing matched, so removing a
    // missing item succeeds.
    secret_password_clear_sync(schema_, deadline.cancellable(), &error, "item", item.c_str(), nullptr);
    if (error) throw_error(error, secrets::secret_texts::kDeleteFailed);
  }

 private:
  [[noreturn]] static void throw_error(GError* error, const char* text) {
    const bool unavailable = is_unavailable(error);
    g_warning("keyring: %s", error->message);
    g_error_free(error);
    throw bridge::Failure(unavailable ? secrets::secret_texts::kUnavailable : text);
  }

  std::string identity_;
  std::chrono::milliseconds timeout_;
  SecretSchema* schema_ = nullptr;
};

}  // namespace

std::unique_ptr<secrets::SecretStore> make_libsecret_store(const std::string& identity,
                                                           std::chrono::milliseconds timeout) {
  return std::make_unique<LibsecretStore>(identity, timeout);
}

}  // namespace vesmaro::platform
