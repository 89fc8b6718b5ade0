/*
 * Asks a version service for the latest version of a product and compares it with the caller's own
 * version string. CheckForUpdate builds the request address with RequestAddress and passes it to
 * FetchLatestVersion, which does one blocking libcurl GET into a size-capped Reply, parses its
 * leading "major.minor.patch" with ParseVersionValue and maps the comparison to an
 * UpdateCheckResult. An empty address stops the check before libcurl is touched. libcurl's
 * process-wide set-up runs once, through InitCurlOnce, before the first transfer.
 */
#include "UpdateChecker.h"

#include <curl/curl.h>

#include <cctype>
#include <charconv>
#include <mutex>

#ifndef FERROLITH_UPDATE_SERVICE
#define FERROLITH_UPDATE_SERVICE ""
#endif

namespace ferrolith {

namespace {

// libcurl's global set-up is not thread-safe and must happen once per process; it is never
// undone, because another instance in the process may still be using libcurl.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Reply {
  std::string body;
  bool truncated = false;
};

// Keeps at most kMaxReplyBytes; past that, returning a short count makes libcurl stop the
// transfer, which is then treated as a complete (truncated) reply.
size_t AppendHttpResponse(char* data, size_t size, size_t count, void* target) {
  // Example: with 4000 bytes already held, room is 96, so a 200-byte chunk keeps 96 bytes, sets
  // truncated and returns 0.
  auto* reply = static_cast<Reply*>(target);
  const size_t bytes = size * count;
  const size_t room = CUpdateChecker::kMaxReplyBytes - reply->body.size();
  if (bytes > room) {
    reply->body.append(data, room);
    reply->truncated = true;
    return 0;
  }
  reply->body.append(data, bytes);
  return bytes;
}

bool ParseNumber(const char*& p, const char* end, long long& number) {
  // std::from_chars takes no leading '+', so it is skipped here; a number outside int's range
  // fails.
  if (p < end && *p == '+') ++p;
  int value = 0;
  const auto [next, error] = std::from_chars(p, end, value);
  if (error != std::errc()) return false;
  number = value;
  p = next;
  return true;
}

} // namespace

// kNoTransfer has no text of its own and falls through to "Unknown".
const char* UpdateCheckMessage(UpdateCheckResult result) {
  switch (result) {
    case UpdateCheckResult::kServiceNotAvailable: return "Service not available";
    case UpdateCheckResult::kProductNotFound: return "Product not found";
    case UpdateCheckResult::kUpToDate: return "Plugin is up to date";
    case UpdateCheckResult::kUpdateAvailable: return "Plugin update is available";
    case UpdateCheckResult::kOlderVersionAvailable: return "Older plugin version available";
    case UpdateCheckResult::kNoTransfer: break;
  }
  return "Unknown";
}

bool ParseVersionValue(const std::string& text, long long& value) {
  const char* p = text.data();
  const char* end = p + text.size();
  long long parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return false;
      ++p;
    }
    // Like scanf's %d: blanks before each number are skipped.
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!ParseNumber(p, end, parts[i])) return false;
  }
  // Example: "1.2.3 beta" reads as 10203, because text after the third number is ignored.
  value = parts[0] * 10000 + parts[1] * 100 + parts[2];
  return true;
}

// With no service address set in the build, the address is empty and every check answers
// kServiceNotAvailable without sending anything.
CUpdateChecker::CUpdateChecker() : CUpdateChecker(Settings{FERROLITH_UPDATE_SERVICE}) {}

CUpdateChecker::CUpdateChecker(Settings settings) : mSettings(std::move(settings)) {}

std::string CUpdateChecker::GetProductName(const std::string& buildName) {
  std::string name = buildName;
  // Finding "nogpu" means the name holds at least five characters, so the resize cannot underflow;
  // "Synthnogpu" becomes "Synth".
  if (name.find("nogpu") != std::string::npos) name.resize(name.size() - 5);
  return name;
}

std::string CUpdateChecker::RequestAddress(const std::string& productName) const {
  if (mSettings.serviceAddress.empty()) return {};
  std::string address = mSettings.serviceAddress + "/versioncheck?productname=" + productName;
  // An over-long product name yields an empty address, which FetchLatestVersion answers as
  // kServiceNotAvailable.
  if (address.size() > kMaxAddressLength) return {};
  return address;
}

UpdateCheckResult CUpdateChecker::FetchLatestVersion(const std::string& ownVersion, const std::string& address) const {
  // Returning here, before InitCurlOnce, means a build without a service never initialises
  // libcurl.
  if (address.empty()) return UpdateCheckResult::kServiceNotAvailable;
  InitCurlOnce();
  CURL* curl = curl_easy_init();
  if (!curl) return UpdateCheckResult::kNoTransfer;

  // The write callback receives this local Reply through CURLOPT_WRITEDATA; it is only used during
  // curl_easy_perform.
  Reply reply;
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, mSettings.allowPlainHttp ? "http,https" : "https");
  // A redirect is not followed, so its body is parsed as the reply and normally gives
  // kProductNotFound.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // A loopback address is never sent through a proxy named in the environment.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  // Peer certificate and host name are both checked on HTTPS.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Signals would reach the host's own handlers; time-outs then rely on libcurl's resolver.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, mSettings.connectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, mSettings.overallTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendHttpResponse);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);

  // A CURLE_WRITE_ERROR with truncated set comes from AppendHttpResponse's short count, so the
  // first kMaxReplyBytes still count as the reply.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && reply.truncated))
    return UpdateCheckResult::kServiceNotAvailable;
  long long serverValue = 0;
  if (!ParseVersionValue(reply.body, serverValue)) return UpdateCheckResult::kProductNotFound;
  long long ownValue = 0;
  ParseVersionValue(ownVersion, ownValue);
  if (serverValue == ownValue) return UpdateCheckResult::kUpToDate;
  // Example: own "1.2.3" is 10203 and server "1.3.0" is 10300, so an update is available.
  return ownValue < serverValue ? UpdateCheckResult::kUpdateAvailable : UpdateCheckResult::kOlderVersionAvailable;
}

UpdateCheckResult CUpdateChecker::CheckForUpdate(const std::string& productName, const std::string& ownVersion) const {
  return FetchLatestVersion(ownVersion, RequestAddress(productName));
}

} // namespace ferrolith
