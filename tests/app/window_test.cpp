#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/bundle/texture_asset.h"
#include "tests/support/temp_dir.h"

namespace {

// An X server without a screen of its own, on a display number it picks itself (-displayfd),
// stopped when the object goes.
class Xvfb {
 public:
  Xvfb() {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x960x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // Xvfb writes the display number once it accepts clients.
    pollfd wait_for{ready[0], POLLIN, 0};
    std::string number;
    char c;
    while (poll(&wait_for, 1, 10000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::optional<std::string>& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::optional<std::string> display_;
};

TEST(WindowTest, TheWindowDrawsTheFirstSceneAndTakesAScreenshot) {
  Xvfb xvfb;
  ASSERT_TRUE(xvfb.display()) << "Xvfb did not start (is the xvfb package installed?)";
  testing_support::TempDir dir;
  const auto shot = dir.path() / "window.png";
  const std::string command = "DISPLAY=" + *xvfb.display() +
                              " " HALLSHELL_BINARY_DIR "/app/hallshell --data " +
                              (dir.path() / "data").string() +
                              " --server http://127.0.0.1:9 --window 270x480 --frames 10"
                              " --screenshot " +
                              shot.string() + " > " + (dir.path() / "log.txt").string() + " 2>&1";
  std::system(command.c_str());
  std::ifstream log(dir.path() / "log.txt");
  const std::string log_text((std::istreambuf_iterator<char>(log)), {});
  ASSERT_TRUE(std::filesystem::exists(shot)) << log_text;
  std::ifstream file(shot, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  const auto picture = engine::TextureAsset::Decode("window", bytes);
  // The window's drawable: the size asked for (no high-DPI scaling on Xvfb).
  EXPECT_EQ(picture->width(), 270);
  EXPECT_EQ(picture->height(), 480);
  // The logo picture while the video plays: the card's cream face left of its centre, and the
  // stage's colour at the top.
  const glm::vec4 face = picture->GetPixel(107, 480 - 1 - 205);
  EXPECT_NEAR(face.r, 250 / 255.0, 0.02);
  EXPECT_NEAR(face.b, 236 / 255.0, 0.02);
  const glm::vec4 stage = picture->GetPixel(135, 480 - 1 - 20);
  EXPECT_NEAR(stage.b, 38 / 255.0, 0.02);
}

}  // namespace
