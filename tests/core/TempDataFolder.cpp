// Instances create their data folders on construction and read the default preset from there;
// keep the tests' folders, and the presets they write, out of the user's home. Shared by the
// test programs that build real plug-in objects.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TempDataFolder : public ::testing::Environment {
public:
  void SetUp() override {
    char pattern[] = "/tmp/ferrolith-test-data-XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    mDir = dir;
    setenv("XDG_DATA_HOME", dir, 1);
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }

private:
  std::string mDir;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TempDataFolder);

} // namespace
