#pragma once
// Asks the maker's version service whether a newer version of the plug-in exists: one GET of
// <service>/versioncheck?productname=<name>, whose reply begins with "major.minor.patch".
//
// The check blocks the calling (main) thread until the transfer ends, so it is bounded: a
// connect time-out, an overall time-out and a bounded reply. It returns the outcome; showing it
// (a message box titled kUpdateCheckTitle with UpdateCheckMessage) is the caller's part.
//
// The service address is a build setting; a build without one never sends anything.

#include <string>

namespace ferrolith {

// Values as the result codes of the check; the message texts are the system's own.
enum class UpdateCheckResult : int {
  kNoTransfer = -1,         // no transfer could be set up
  kServiceNotAvailable = 0, // no service configured, or the transfer failed
  kProductNotFound = 1,     // the reply does not begin with three numbers
  kUpToDate = 3,
  kUpdateAvailable = 4,
  kOlderVersionAvailable = 5,
};

inline constexpr const char* kUpdateCheckTitle = "Check for update";

// "Service not available", "Product not found", "Plugin is up to date", "Plugin update is
// available", "Older plugin version available"; "Unknown" for anything else.
const char* UpdateCheckMessage(UpdateCheckResult result);

// Reads "%d.%d.%d" from the beginning of `text` (leading blanks skipped, anything after the
// third number ignored) into major * 10000 + minor * 100 + patch. False when the text does not
// begin with three numbers separated by points.
bool ParseVersionValue(const std::string& text, long long& value);

class CUpdateChecker {
public:
  struct Settings {
    std::string serviceAddress;  // scheme and host, e.g. "https://host"; empty: no service
    bool allowPlainHttp = false; // only for a test server on the loopback address
    long connectTimeoutSeconds = 25;
    long overallTimeoutSeconds = 30;
  };

  // Uses the service address the build was configured with (HTTPS only).
  CUpdateChecker();
  explicit CUpdateChecker(Settings settings);

  // The name the service knows the product by: the build name, less its last five characters
  // when it contains "nogpu".
  static std::string GetProductName(const std::string& buildName);

  // <service>/versioncheck?productname=<productName>; empty when no service is configured or
  // the address would be longer than kMaxAddressLength.
  std::string RequestAddress(const std::string& productName) const;

  // Runs one check against `address` and compares the reply with `ownVersion` ("1.1.1").
  UpdateCheckResult FetchLatestVersion(const std::string& ownVersion, const std::string& address) const;

  // RequestAddress + FetchLatestVersion; without a configured service it answers
  // kServiceNotAvailable and sends nothing.
  UpdateCheckResult CheckForUpdate(const std::string& productName, const std::string& ownVersion) const;

  static constexpr size_t kMaxAddressLength = 1024;
  // Only the beginning of a reply counts; the transfer stops once this much has arrived.
  static constexpr size_t kMaxReplyBytes = 4096;

private:
  Settings mSettings;
};

} // namespace ferrolith
