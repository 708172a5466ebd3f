#include "commands/file_commands.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "broker_driver.h"
#include "file_chooser.h"
#include "test_support.h"

namespace talvo {
namespace {

using json = nlohmann::json;

// A chooser the test answers for the user: it holds each request until answer() is called.
class HeldChooser : public FileChooser {
 public:
  void show(const FileChoice& choice, Done done) override {
    std::lock_guard guard(lock_);
    shown_.push_back(choice);
    done_ = std::move(done);
    changed_.notify_all();
  }
  // Waits until a chooser is shown, then answers it.
  void answer(std::optional<std::filesystem::path> path) {
    Done done;
    {
      std::unique_lock guard(lock_);
      changed_.wait_for(guard, test::kHangGuard, [this] { return done_ != nullptr; });
      done = std::exchange(done_, nullptr);
    }
    ASSERT_TRUE(done) << "no chooser was shown";
    done(std::move(path));
  }
  std::vector<FileChoice> shown() {
    std::lock_guard guard(lock_);
    return shown_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<FileChoice> shown_;
  Done done_;
};

// The test thread plays the shell's UI thread through the shared broker driver.
class FileCommands : public testing::Test {
 protected:
  FileCommands() { app.file_chooser = &chooser; }

  void call(const std::string& label, const std::string& name, const json& args) { driver.call(label, name, args); }
  // Its answer, or null when the hang guard ran out.
  json answer_of(const std::string& label) { return driver.wait_for_answer(label) ? driver.answer_of(label) : json(); }

  static json ok(const std::string& value) { return {{"ok", true}, {"value", value}}; }
  static json failed(const std::string& error) { return {{"ok", false}, {"error", error}}; }

  test::TempDir dir;
  AppContext app = test::app_in(dir.path);
  test::ProcsGuard guard;
  HeldChooser chooser;
  test::BrokerDriver driver{command_table(), app, guard.procs};
};

TEST_F(FileCommands, OneChooserAtATimeWhileTheOtherLanesGoOn) {
  call("open", "choose_file", {{"title", "Choose the miner program"}});
  call("stop", "stop_node", json::object());
  EXPECT_EQ(answer_of("stop"), ok("stopped")) << "a process command waited for the user";
  call("second open", "choose_file", {{"title", "x"}});
  call("second save", "save_file", {{"title", "x"}, {"name", "a.csv"}, {"text", "a"}});
  const json busy = failed("a file chooser is already open: finish with it first");
  EXPECT_EQ(answer_of("second open"), busy);
  EXPECT_EQ(answer_of("second save"), busy);

  chooser.answer(dir.path / "bin" / "miner");
  EXPECT_EQ(answer_of("open"), ok((dir.path / "bin" / "miner").string()));
  call("again", "choose_file", {{"title", "Choose the miner program"}});
  chooser.answer(std::nullopt);
  EXPECT_EQ(answer_of("again"), ok("cancelled")) << "a cancelled chooser is free again";
  ASSERT_EQ(chooser.shown().size(), 2u);
  EXPECT_EQ(chooser.shown()[0].mode, FileChoice::Mode::open);
  EXPECT_EQ(chooser.shown()[0].title, "Choose the miner program");
}

TEST_F(FileCommands, SaveWritesTheTextWhereTheUserChose) {
  const auto file = dir.path / "history.csv";
  call("save", "save_file", {{"title", "Save history"}, {"name", "talvo-history.csv"}, {"text", "a,b\r\n1,2\r\n"}});
  chooser.answer(file);
  EXPECT_EQ(answer_of("save"), ok(file.string()));
  EXPECT_EQ(test::read_file(file), "a,b\r\n1,2\r\n");
  EXPECT_EQ(chooser.shown().at(0).mode, FileChoice::Mode::save);
  EXPECT_EQ(chooser.shown().at(0).suggested_name, "talvo-history.csv");

  call("cancelled", "save_file", {{"title", "Save history"}, {"name", "b.csv"}, {"text", "other"}});
  chooser.answer(std::nullopt);
  EXPECT_EQ(answer_of("cancelled"), ok("cancelled"));
  EXPECT_EQ(test::read_file(file), "a,b\r\n1,2\r\n") << "nothing written when cancelled";

  call("into a folder", "save_file", {{"title", "Save history"}, {"name", "c.csv"}, {"text", "x"}});
  chooser.answer(dir.path);
  const json failure = answer_of("into a folder");
  EXPECT_EQ(failure["ok"], false);
  EXPECT_TRUE(failure["error"].get<std::string>().starts_with("could not write " + dir.path.string() + ": "))
      << failure;
}

TEST_F(FileCommands, AWindowWithoutAChooserSaysSo) {
  app.file_chooser = nullptr;
  call("open", "choose_file", {{"title", "x"}});
  EXPECT_EQ(answer_of("open"), failed("this window has no file chooser"));
  call("bad", "save_file", {{"title", "x"}, {"name", "a.csv"}});
  EXPECT_EQ(answer_of("bad"), failed("command save_file missing required key text"));
}

}  // namespace
}  // namespace talvo
