/*
 * Checks the helpers behind the facilities directly, without a bridge: turning shortcut text into
 * modifiers and a key, writing and reading the autostart entry, quoting its Exec value and
 * choosing its folder. The entry tests share a fixture that gives them a path below the temporary
 * folder and deletes it before and after. The others call plain functions, one of them after
 * changing environment variables.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/desktop/autostart.h"
#include "lib/desktop/shortcut.h"

namespace fs = std::filesystem;
using vesmaro::desktop::Autostart;
using vesmaro::desktop::parse_shortcut;
using vesmaro::desktop::Shortcut;

// An empty `expected` means that the text has to be refused.
struct ShortcutCase {
  const char* text;
  std::optional<Shortcut> expected;
};

TEST(ParseShortcut, Table) {
  // The first three flags are CommandOrControl, Alt and Shift; no row sets the fourth. Modifiers
  // match in any case, and keys change to the expected names: "V" becomes "v", "enter" becomes
  // "Return" and "PageDown" becomes "Next". Refused are a repeated modifier, a missing or unknown
  // key, and spaces round the plus sign.
  const ShortcutCase cases[] = {
      {"Alt+Shift+V", Shortcut{false, true, true, false, "v"}},
      {"CommandOrControl+Alt+Shift+F12", Shortcut{true, true, true, false, "F12"}},
      {"Space", Shortcut{false, false, false, false, "space"}},
      {"CommandOrControl+PageDown", Shortcut{true, false, false, false, "Next"}},
      {"shift+enter", Shortcut{false, false, true, false, "Return"}},
      {"Alt+7", Shortcut{false, true, false, false, "7"}},
      {"F25", std::nullopt},
      {"Alt+Alt+V", std::nullopt},
      {"Alt+", std::nullopt},
      {"Alt+Shift", std::nullopt},
      {"Hyper+V", std::nullopt},
      {"Alt+VV", std::nullopt},
      {"", std::nullopt},
      {"Alt + V", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_shortcut(c.text), c.expected) << c.text;
  }
}

class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vesmaro-autostart-" + std::to_string(::getpid()));
    // The folder is removed but not created, so is_enabled() has to cope with a missing folder and
    // enable() has to create it.
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(AutostartTest, EnableWritesAnEntryThatLaunchesHiddenAndDisableRemovesIt) {
  Autostart autostart(dir_ / "autostart", "com.dorv.vesmaro.beta", "Vesmaro", "/opt/Vesmaro App/vesmaro");
  EXPECT_FALSE(autostart.is_enabled());
  autostart.enable();
  ASSERT_TRUE(autostart.is_enabled());
  std::ifstream in(dir_ / "autostart" / "com.dorv.vesmaro.beta.desktop");
  std::stringstream text;
  text << in.rdbuf();
  // The space in the path forces the quotes. --hidden stays outside them, or it would become part
  // of the program's name.
  EXPECT_NE(text.str().find("Exec=\"/opt/Vesmaro App/vesmaro\" --hidden\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Type=Application\n"), std::string::npos);
  autostart.enable();  // a second enable rewrites the same entry
  EXPECT_TRUE(autostart.is_enabled());
  autostart.disable();
  EXPECT_FALSE(autostart.is_enabled());
  autostart.disable();  // removing a missing entry is no error
}

TEST_F(AutostartTest, AnExecutablePathWithALineBreakIsRefusedAndWritesNothing) {
  // Written as it is, the line break would end the Exec line and turn the rest into a key of its
  // own.
  Autostart autostart(dir_ / "autostart", "app", "App", "/opt/app\nX-Injected=true/app");
  EXPECT_THROW(autostart.enable(), std::exception);
  EXPECT_FALSE(fs::exists(dir_ / "autostart" / "app.desktop"));
  // The refusal must not leave a half-made temporary file behind either.
  EXPECT_FALSE(fs::exists(dir_ / "autostart" / "app.desktop.tmp"));
}

TEST_F(AutostartTest, AnEntryTurnedOffByTheDesktopCountsAsDisabled) {
  Autostart autostart(dir_, "app", "App", "/usr/bin/app");
  fs::create_directories(dir_);
  // The entry exists and is complete, so looking for the file is not enough: is_enabled() also has
  // to heed Hidden=true.
  std::ofstream(dir_ / "app.desktop") << "[Desktop Entry]\nType=Application\nExec=/usr/bin/app --hidden\nHidden=true\n";
  EXPECT_FALSE(autostart.is_enabled());
}

TEST(DesktopExecQuote, QuotesAndEscapes) {
  EXPECT_EQ(vesmaro::desktop::desktop_exec_quote("/usr/bin/vesmaro"), "/usr/bin/vesmaro");
  EXPECT_EQ(vesmaro::desktop::desktop_exec_quote("/a b/c"), "\"/a b/c\"");
  // The dollar sign is escaped as \$ inside the quotes, then that backslash is doubled for the
  // entry's string value, giving \\$ in the file. The C++ literal doubles each backslash once
  // more.
  EXPECT_EQ(vesmaro::desktop::desktop_exec_quote("/a$b"), "\"/a\\\\$b\"");
  // A percent sign starts a field code in Exec, so it is doubled; that alone does not call for
  // quotes.
  EXPECT_EQ(vesmaro::desktop::desktop_exec_quote("/100%/x"), "/100%%/x");
  // One backslash: escaped inside the quotes (\\), then each of those once more for the entry's string value.
  EXPECT_EQ(vesmaro::desktop::desktop_exec_quote(R"(/opt/a\b/vesmaro)"), R"("/opt/a\\\\b/vesmaro")");
  EXPECT_EQ(vesmaro::desktop::desktop_exec_quote(R"(/o"p`t)"), R"("/o\\"p\\`t")");
  for (const char* bad : {"/opt/a\nExec=/bin/evil", "/opt/a\rb", "/opt/\x7f"}) {
    EXPECT_THROW(vesmaro::desktop::desktop_exec_quote(bad), std::invalid_argument) << bad;
  }
}

TEST(AutostartDefaultDir, FollowsXdgConfigHome) {
  ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(Autostart::default_dir(), fs::path("/tmp/cfg/autostart"));
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", "/home/u", 1);
  // A relative XDG_CONFIG_HOME is ignored, and the folder falls back to .config below HOME.
  EXPECT_EQ(Autostart::default_dir(), fs::path("/home/u/.config/autostart"));
  ::unsetenv("XDG_CONFIG_HOME");
}
