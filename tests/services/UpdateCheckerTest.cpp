/*
 * Runs CUpdateChecker against loopback HTTP servers that send fixed replies. The tests check the
 * outcome for each version found in a reply body, the request line sent, refusals, redirects and
 * time-outs, and the helpers for product names, messages and version values. Each checker comes
 * from LoopbackChecker, whose settings allow plain HTTP and cap the whole check at two seconds.
 */
#include "UpdateChecker.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackHttpServer.h"

using namespace ferrolith;

namespace {

using Result = UpdateCheckResult;

// A checker for the loopback test server: plain HTTP allowed, short overall time-out.
CUpdateChecker LoopbackChecker(const std::string& address) {
  CUpdateChecker::Settings settings;
  settings.serviceAddress = address;
  settings.allowPlainHttp = true;
  // The stalled-server test ends only through this two-second cap.
  settings.overallTimeoutSeconds = 2;
  return CUpdateChecker(settings);
}

Result CheckAgainstReply(const std::string& reply) {
  // The server lives only as long as this one check.
  LoopbackHttpServer server(reply);
  return LoopbackChecker(server.Address()).CheckForUpdate("Ferrolith", "1.1.1");
}

// A loopback port that nothing listens on.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Binding to port 0 lets the system pick a free loopback port; the socket never listens and is
  // then closed, so a connection to that port is refused.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "no free loopback port";
  // getsockname reads back the port the system chose.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

} // namespace

TEST(UpdateChecker, OutcomeFollowsTheServersVersion) {
  struct Case {
    const char* body;
    Result expected;
  };
  // The version is read from the start of the body: text after three fields is ignored, while
  // leading text, only two fields, an empty body or the eleven-digit major number all give
  // kProductNotFound.
  const Case cases[] = {
      {"1.1.1", Result::kUpToDate},
      {"1.1.2", Result::kUpdateAvailable},
      {"2.0.0", Result::kUpdateAvailable},
      {"1.0.9", Result::kOlderVersionAvailable},
      {"1.1.100", Result::kUpdateAvailable}, // 10200 > 10101: the fields overlap
      {"1.2.0 beta", Result::kUpdateAvailable},
      {"1.1.1\n", Result::kUpToDate},
      {"beta 1.2.0", Result::kProductNotFound},
      {"1.2", Result::kProductNotFound},
      {"", Result::kProductNotFound},
      {"99999999999.0.0", Result::kProductNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(CheckAgainstReply(LoopbackHttpServer::OkReply(c.body)), c.expected);
  }
}

TEST(UpdateChecker, SendsOneGetOfTheVersionCheckPath) {
  LoopbackHttpServer server(LoopbackHttpServer::OkReply("1.1.1"));
  const CUpdateChecker checker = LoopbackChecker(server.Address());
  EXPECT_EQ(checker.RequestAddress("Ferrolith"), server.Address() + "/versioncheck?productname=Ferrolith");
  EXPECT_EQ(checker.CheckForUpdate("Ferrolith", "1.1.1"), Result::kUpToDate);
  // Exactly one request line reached the server: a GET of the path and query that RequestAddress
  // builds.
  EXPECT_EQ(server.RequestLines(), std::vector<std::string>{"GET /versioncheck?productname=Ferrolith HTTP/1.1"});
}

TEST(UpdateChecker, ErrorStatusBodyIsScannedLikeAnyReply) {
  // A 404 reply still has its body read, so 1.1.2 against 1.1.1 reports an update.
  EXPECT_EQ(CheckAgainstReply("HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\nConnection: close\r\n\r\n1.1.2"),
            Result::kUpdateAvailable);
}

TEST(UpdateChecker, RedirectsAreNotFollowed) {
  LoopbackHttpServer target(LoopbackHttpServer::OkReply("9.9.9"));
  LoopbackHttpServer redirecting("HTTP/1.1 302 Found\r\nLocation: " + target.Address() +
                                 "/versioncheck\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // The 302 reply has an empty body, so no version is found, and the target server never receives
  // a request.
  EXPECT_EQ(LoopbackChecker(redirecting.Address()).CheckForUpdate("Ferrolith", "1.1.1"), Result::kProductNotFound);
  EXPECT_TRUE(target.RequestLines().empty());
}

TEST(UpdateChecker, OnlyTheBeginningOfALongReplyIsRead) {
  // A mebibyte of spaces follows the version, and the version at the start is still found.
  const std::string body = "1.1.2" + std::string(1 << 20, ' ');
  EXPECT_EQ(CheckAgainstReply(LoopbackHttpServer::OkReply(body)), Result::kUpdateAvailable);
}

TEST(UpdateChecker, ServerThatNeverAnswersEndsInTheOverallTimeOut) {
  LoopbackHttpServer server("", LoopbackHttpServer::Behaviour::kStall);
  EXPECT_EQ(LoopbackChecker(server.Address()).CheckForUpdate("Ferrolith", "1.1.1"), Result::kServiceNotAvailable);
}

TEST(UpdateChecker, NoServerIsServiceNotAvailable) {
  const std::string address = "http://127.0.0.1:" + std::to_string(ClosedPort());
  EXPECT_EQ(LoopbackChecker(address).CheckForUpdate("Ferrolith", "1.1.1"), Result::kServiceNotAvailable);
}

TEST(UpdateChecker, WithoutAServiceNothingIsSent) {
  // Default settings carry no service address, so no request address is formed and the check
  // reports kServiceNotAvailable.
  const CUpdateChecker checker{CUpdateChecker::Settings{}};
  EXPECT_EQ(checker.RequestAddress("Ferrolith"), "");
  EXPECT_EQ(checker.CheckForUpdate("Ferrolith", "1.1.1"), Result::kServiceNotAvailable);
}

TEST(UpdateChecker, PlainHttpIsRefusedOutsideTests) {
  LoopbackHttpServer server(LoopbackHttpServer::OkReply("1.1.2"));
  // allowPlainHttp stays at its default here, so the http address is refused before any request is
  // sent.
  CUpdateChecker::Settings settings;
  settings.serviceAddress = server.Address();
  const CUpdateChecker checker(settings);
  EXPECT_EQ(checker.CheckForUpdate("Ferrolith", "1.1.1"), Result::kServiceNotAvailable);
  EXPECT_TRUE(server.RequestLines().empty());
}

TEST(UpdateChecker, OverlongAddressIsNotSent) {
  const CUpdateChecker checker = LoopbackChecker("http://127.0.0.1:1");
  // An 1100-character product name makes the address too long, so none is formed.
  EXPECT_EQ(checker.RequestAddress(std::string(1100, 'x')), "");
}

TEST(UpdateChecker, ProductName) {
  struct Case {
    const char* build;
    const char* product;
  };
  const Case cases[] = {
      {"Ferrolith", "Ferrolith"},
      {"Ferrolithnogpu", "Ferrolith"},
      {"Ferrnogpuolith", "Ferrnogpu"},
      {"nogpu", ""},
  };
  // The third case shows the name is not cut where nogpu stands: Ferrnogpuolith loses only its
  // last five characters.
  for (const Case& c : cases) EXPECT_EQ(CUpdateChecker::GetProductName(c.build), c.product) << c.build;
}

TEST(UpdateChecker, MessageTexts) {
  struct Case {
    Result result;
    const char* text;
  };
  // The raw value 2 is expected to read Unknown, the same as kNoTransfer.
  const Case cases[] = {
      {Result::kNoTransfer, "Unknown"},
      {Result::kServiceNotAvailable, "Service not available"},
      {Result::kProductNotFound, "Product not found"},
      {Result::kUpToDate, "Plugin is up to date"},
      {Result::kUpdateAvailable, "Plugin update is available"},
      {Result::kOlderVersionAvailable, "Older plugin version available"},
      {static_cast<Result>(2), "Unknown"},
  };
  for (const Case& c : cases) EXPECT_STREQ(UpdateCheckMessage(c.result), c.text);
  EXPECT_STREQ(kUpdateCheckTitle, "Check for update");
}

TEST(UpdateChecker, VersionValues) {
  long long value = 0;
  ASSERT_TRUE(ParseVersionValue("1.1.1", value));
  // The fields weigh 10000, 100 and 1, so 1.1.1 gives 10101.
  EXPECT_EQ(value, 10101);
  // Spaces before a field are skipped and text after the third field is ignored, so the fields 2,
  // 3 and 4 give 20304.
  ASSERT_TRUE(ParseVersionValue(" 2. 3.4xyz", value));
  EXPECT_EQ(value, 20304);
  // A field with no digits, whether empty between two dots or after the last dot, fails the parse.
  EXPECT_FALSE(ParseVersionValue("1..1", value));
  EXPECT_FALSE(ParseVersionValue("1.1.", value));
}
