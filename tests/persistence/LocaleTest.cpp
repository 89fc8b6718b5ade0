// The documents' numbers must not follow the host process's locale: a host running with a
// German locale would otherwise write "0,500000" and read "0.5" back as 0.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "DocumentText.h"
#include "PresetXMLDocument.h"
#include "StatePlugin.h"

using namespace ferrolith;

namespace {

class CommaLocale : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
      // The test build generates the locale into its own folder where the system lacks it.
      setenv("LOCPATH", FERROLITH_TEST_LOCALE_DIR, 1);
      if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 0.5);
    ASSERT_STREQ(buf, "0,5"); // the locale really has a decimal comma
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

} // namespace

TEST_F(CommaLocale, StateWrittenAndReadUnderACommaLocaleKeepsItsValues) {
  StatePlugin source;
  source.GetParam(15)->Set(3.25); // MB output volume
  source.GetParam(19)->Set(-0.5); // MB ceil
  source.abStore.storedValues[129] = -12.75;
  iplug::IByteChunk chunk;
  ASSERT_TRUE(source.SerializeStateChunk(chunk));
  const std::string bytes(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
  EXPECT_NE(bytes.find("val=\"3.250000\""), std::string::npos);
  EXPECT_EQ(bytes.find("3,25"), std::string::npos);

  StatePlugin target;
  ASSERT_EQ(target.UnserializeStateChunk(chunk, 0), chunk.Size());
  EXPECT_EQ(target.GetParam(15)->Value(), 3.25);
  EXPECT_EQ(target.GetParam(19)->Value(), -0.5);
  EXPECT_EQ(target.abStore.storedValues[129], -12.75);
}

TEST_F(CommaLocale, StateWrittenUnderTheCLocaleReadsTheSame) {
  std::setlocale(LC_ALL, "C");
  StatePlugin source;
  source.GetParam(16)->Set(1234.0);
  iplug::IByteChunk chunk;
  ASSERT_TRUE(source.SerializeStateChunk(chunk));
  std::setlocale(LC_ALL, "de_DE.UTF-8");

  StatePlugin target;
  ASSERT_EQ(target.UnserializeStateChunk(chunk, 0), chunk.Size());
  iplug::IByteChunk again;
  ASSERT_TRUE(target.SerializeStateChunk(again));
  EXPECT_EQ(again, chunk);
}
