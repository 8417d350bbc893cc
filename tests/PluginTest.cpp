// The plugin as the host sees it, through the two exported functions.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ModuleConfig.h"
#include "plugin/Exports.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

class Plugin : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Root / "pics");
    std::ofstream(Root / "pics" / "a.jpg") << std::string(1500, 'x');
    std::ofstream(Root / "notes.txt") << std::string(2000, 'x');
  }
  std::string At(const char* Name) const { return (Root / Name).string(); }
  TempFolder Scratch;
  const fs::path Root = Scratch.Path();
};

TEST_F(Plugin, MalformedMaskGivesEmptyFieldAndLeavesTheBuffer) {
  ConfigBesideModule Config("[group]\nPictures=*.jpg\nArchives=*.zip;[]\n");
  const ValueReply File = AskValue(At("notes.txt"), 0, 0);
  EXPECT_EQ(File.Code, -3);
  EXPECT_EQ(File.Buffer, std::string(80, '#'));
  // Folders are not grouped, so no mask is tried and the answer stands.
  const ValueReply Folder = AskValue(At("pics"), 0, 0);
  EXPECT_EQ(Folder.Code, 8);
  EXPECT_EQ(Folder.Buffer.substr(0, 2), std::string("\0#", 2));
  // The size fields never look at the masks.
  EXPECT_EQ(AskValue(At("notes.txt"), 1, 0).Text, "1 k");
}

TEST_F(Plugin, GroupIgnoresTheFlagsWordAndSizesPutOffOnlyFolders) {
  ConfigBesideModule Config("[config]\ndirectory=1\n[group]\nPictures=*pics\n");
  for (int Flags : {0, 1, 2, 3}) {
    SCOPED_TRACE(Flags);
    const ValueReply Group = AskValue(At("pics"), 0, Flags);
    EXPECT_EQ(Group.Code, 8);
    EXPECT_EQ(Group.Text, "Pictures");
    const ValueReply Size = AskValue(At("pics"), 2, Flags);
    EXPECT_EQ(Size.Code, Flags == 1 ? -4 : 8);
    EXPECT_EQ(Size.Text, Flags == 1 ? std::string(80, '#') : "1 k");
    EXPECT_EQ(AskValue(At("notes.txt"), 1, Flags).Text, "1 k");
  }
}

// Many threads asking at once get the answers that one thread gets alone.
TEST_F(Plugin, ConcurrentRequestsAnswerAsSerialOnes) {
  ConfigBesideModule Config(
      "[config]\nlast=none\nmax=5\ndirectory=1\n"
      "[group]\nPictures=*.jpg;*.png\nTexts=*.txt;read*\nFolders=*pics\nArchives=*.zip\n");
  struct Request { std::string Path; int Field; int Flags; };
  std::vector<Request> Requests;
  for (const char* Name : {"notes.txt", "pics", "pics/a.jpg", "gone.zip"})
    for (int Field = 0; Field < 4; ++Field)
      for (int Flags : {0, 1}) Requests.push_back({At(Name), Field, Flags});

  std::vector<ValueReply> Serial;
  for (const Request& R : Requests) Serial.push_back(AskValue(R.Path, R.Field, R.Flags));
  ASSERT_EQ(Serial[0].Text, "Texts");  // the file was really read

  constexpr int Threads = 8;
  constexpr int Rounds = 40;
  std::vector<int> Mismatches(Threads, 0);
  std::vector<std::thread> Workers;
  for (int Worker = 0; Worker < Threads; ++Worker)
    Workers.emplace_back([&, Worker] {
      for (int Round = 0; Round < Rounds; ++Round)
        for (std::size_t Index = 0; Index < Requests.size(); ++Index) {
          // Each thread walks the list from another place, so different
          // fields and paths overlap.
          const std::size_t Pick = (Index + static_cast<std::size_t>(Worker) * 5) % Requests.size();
          const Request& R = Requests[Pick];
          const ValueReply Answer = AskValue(R.Path, R.Field, R.Flags);
          if (Answer.Code != Serial[Pick].Code || Answer.Buffer != Serial[Pick].Buffer) ++Mismatches[Worker];
        }
    });
  for (std::thread& Worker : Workers) Worker.join();
  EXPECT_EQ(Mismatches, std::vector<int>(Threads, 0));
}

}  // namespace
}  // namespace quorvel
