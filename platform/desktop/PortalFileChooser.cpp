/*
 * Asks the XDG desktop portal's FileChooser for one file over a private session-bus connection and
 * turns its Response signal into a ChooserAnswer. AskPortal connects and derives the request path
 * from a fresh token. It subscribes to that path's Response before sending OpenFile or SaveFile.
 * Then it polls the connection until the call's reply names the portal and the matching signal
 * arrives. A default ChooserAnswer means Unavailable, so the caller falls back to a chooser
 * program; Failed, Cancelled, Chosen and Abandoned end the question.
 */
#include "PortalFileChooser.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FileUri.h"

namespace iplug::desktop {

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// Bounds each wait on the connection, and so how long a raised `abandon` can go unseen while
// nothing arrives.
constexpr int kPollMs = 40;
// A portal that does not even take the call within this time counts as absent.
constexpr auto kCallTimeout = std::chrono::seconds(25);
// Portal responses: 0 success, 1 cancelled by the user, 2 ended otherwise.
constexpr dbus_uint32_t kResponseSuccess = 0;
constexpr dbus_uint32_t kResponseCancelled = 1;

// The connection is closed before it is unreferenced: it is private, so nothing else closes it.
struct ConnectionCloser {
  void operator()(DBusConnection* c) const {
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
struct MessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

Connection Connect(const std::string& address) {
  if (address.empty()) return nullptr;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
  if (!c) {
    dbus_error_free(&error);
    return nullptr;
  }
  Connection connection(c);
  // A lost bus must never end the host.
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  // Registration gives the connection its unique name, which RequestPath needs.
  if (!dbus_bus_register(c, &error)) {
    dbus_error_free(&error);
    return nullptr;
  }
  return connection;
}

// The path the portal gives the request made with `token` (the portal's documented rule), so
// that its answer is listened for before the call can produce it.
std::string RequestPath(const char* uniqueName, const std::string& token) {
  // Example: unique name ":1.42" with token "t7" gives
  // "/org/freedesktop/portal/desktop/request/1_42/t7".
  std::string sender = uniqueName[0] == ':' ? uniqueName + 1 : uniqueName;
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

void ListenForResponse(DBusConnection* c, const std::string& path) {
  // This matches only Response signals on this request's path. The sender is checked later, once
  // the portal's name is known from the reply.
  const std::string rule =
      "type='signal',interface='" + std::string(kRequestInterface) + "',member='Response',path='" + path + "'";
  // Without an error argument this does not wait for the bus.
  dbus_bus_add_match(c, rule.c_str(), nullptr);
}

// --- Building the call ---

void AppendString(DBusMessageIter* it, const std::string& s) {
  const char* p = s.c_str();
  dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

// (sa(us)): a filter's name and its one glob pattern (0 = glob).
void AppendFilter(DBusMessageIter* it, const FileChooserRequest& request) {
  DBusMessageIter filter, patterns, pattern;
  dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &filter);
  // With extension "ovs" and typeName "Presets" the filter reads "Presets (*.ovs)" with the single
  // pattern (0, "*.ovs"). An empty extension gives "*", which matches every file.
  const std::string glob = request.extension.empty() ? "*" : "*." + request.extension;
  AppendString(&filter, request.typeName + " (" + glob + ")");
  dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
  dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
  const dbus_uint32_t kind = 0;
  dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &kind);
  AppendString(&pattern, glob);
  dbus_message_iter_close_container(&patterns, &pattern);
  dbus_message_iter_close_container(&filter, &patterns);
  dbus_message_iter_close_container(it, &filter);
}

// Adds one "{sv}" entry: the key, then a variant of `signature` that `fill` writes its value into.
// Containers are closed in the reverse order of opening.
template <typename Fill>
void AppendOption(DBusMessageIter* dict, const char* key, const char* signature, Fill fill) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  fill(&variant);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

Message MakeCall(const FileChooserRequest& request, const std::string& token) {
  Message call(dbus_message_new_method_call(kPortalService, kPortalPath, kChooserInterface,
                                            request.save ? "SaveFile" : "OpenFile"));
  if (!call) return nullptr;
  DBusMessageIter args, options;
  // The arguments are the parent window, the title and the options dictionary, in that order.
  dbus_message_iter_init_append(call.get(), &args);
  AppendString(&args, request.parentWindow);
  AppendString(&args, request.title);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options);
  // The token fixes the request's path in advance, so it matches what RequestPath computed.
  AppendOption(&options, "handle_token", "s", [&](DBusMessageIter* v) { AppendString(v, token); });
  AppendOption(&options, "modal", "b", [](DBusMessageIter* v) {
    const dbus_bool_t yes = TRUE;
    dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &yes);
  });
  AppendOption(&options, "filters", "a(sa(us))", [&](DBusMessageIter* v) {
    DBusMessageIter list;
    dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "(sa(us))", &list);
    AppendFilter(&list, request);
    dbus_message_iter_close_container(v, &list);
  });
  // The one filter is both the only filter offered and the one selected.
  AppendOption(&options, "current_filter", "(sa(us))", [&](DBusMessageIter* v) { AppendFilter(v, request); });
  if (!request.folder.empty() && request.folder[0] == '/') {
    // A byte array ending in NUL: folder names need not be UTF-8.
    AppendOption(&options, "current_folder", "ay", [&](DBusMessageIter* v) {
      DBusMessageIter bytes;
      dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "y", &bytes);
      const char* data = request.folder.c_str();
      // The length counts the NUL, so "/home" is sent as 6 bytes.
      const int n = static_cast<int>(request.folder.size() + 1);
      dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, n);
      dbus_message_iter_close_container(v, &bytes);
    });
  }
  dbus_message_iter_close_container(&args, &options);
  return call;
}

// --- Reading the answer ---

// The first entry of the "uris" result of a Response signal.
std::string FirstUri(DBusMessageIter* results) {
  // Returns the empty string when the results are not a dictionary, have no "uris" entry or hold
  // an empty list. PathFromFileUri then refuses it.
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return {};
  DBusMessageIter dict;
  for (dbus_message_iter_recurse(results, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&dict)) {
    DBusMessageIter entry, variant, uris;
    dbus_message_iter_recurse(&dict, &entry);
    const char* key = nullptr;
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
    dbus_message_iter_get_basic(&entry, &key);
    // A string key must be followed by its variant; otherwise the entry is skipped.
    if (std::string(key) != "uris" || !dbus_message_iter_next(&entry)) continue;
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) continue;
    dbus_message_iter_recurse(&variant, &uris);
    if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) continue;
    const char* uri = nullptr;
    dbus_message_iter_get_basic(&uris, &uri);
    return uri;
  }
  return {};
}

ChooserAnswer AnswerFromResponse(DBusMessage* signal) {
  ChooserAnswer answer;
  // The answer stays Failed for a malformed signal, for any response code other than 0 or 1, and
  // for a success without a usable file URI.
  answer.kind = ChooserAnswer::Kind::Failed;
  DBusMessageIter args;
  if (!dbus_message_iter_init(signal, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32)
    return answer;
  dbus_uint32_t response = 2;
  dbus_message_iter_get_basic(&args, &response);
  if (response == kResponseCancelled) answer.kind = ChooserAnswer::Kind::Cancelled;
  // Cancelled (1) also returns here, so only success (0) goes on to read the results.
  if (response != kResponseSuccess) return answer;
  dbus_message_iter_next(&args);
  if (auto path = PathFromFileUri(FirstUri(&args)); path && !path->empty()) {
    answer.kind = ChooserAnswer::Kind::Chosen;
    answer.path = std::move(*path);
  }
  return answer;
}

void CloseRequest(DBusConnection* c, const std::string& path) {
  Message close(dbus_message_new_method_call(kPortalService, path.c_str(), kRequestInterface, "Close"));
  if (!close) return;
  // No reply is wanted. The flush sends the call before the connection is closed on return.
  dbus_message_set_no_reply(close.get(), TRUE);
  dbus_connection_send(c, close.get(), nullptr);
  dbus_connection_flush(c);
}

std::string NextToken() {
  // Atomic and never reset, so each request in the process gets its own token, even from several
  // choosers' worker threads.
  static std::atomic<unsigned> counter{0};
  return "ferrolith" + std::to_string(++counter);
}

} // namespace

std::string SessionBusAddress() {
  // Example: with only XDG_RUNTIME_DIR=/run/u set and a socket at /run/u/bus, the result is
  // "unix:path=/run/u/bus", with any special characters escaped.
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat st {};
  // Only an existing socket counts; a missing file or a file of another kind means there is no
  // bus.
  if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  char* escaped = dbus_address_escape_value(socket.c_str());
  if (!escaped) return {};
  std::string address = std::string("unix:path=") + escaped;
  dbus_free(escaped);
  return address;
}

ChooserAnswer AskPortal(const std::string& busAddress, const FileChooserRequest& request,
                        const std::atomic<bool>& abandon) {
  const Connection connection = Connect(busAddress);
  // A default answer is Unavailable: with no bus reachable, the next chooser is tried.
  if (!connection) return {};
  DBusConnection* c = connection.get();
  const char* uniqueName = dbus_bus_get_unique_name(c);
  if (!uniqueName) return {};
  const std::string token = NextToken();
  std::string requestPath = RequestPath(uniqueName, token);
  // Subscribing before sending means a Response that comes right after the reply cannot be missed.
  ListenForResponse(c, requestPath);
  const Message call = MakeCall(request, token);
  dbus_uint32_t serial = 0;
  if (!call || !dbus_connection_send(c, call.get(), &serial)) return {};
  dbus_connection_flush(c);

  // The deadline applies only until the call is taken; after that the dialog may stay open for any
  // length of time.
  const auto deadline = std::chrono::steady_clock::now() + kCallTimeout;
  bool callTaken = false;
  // The portal's own connection: only it may answer the request.
  std::string portal;
  while (!abandon.load()) {
    if (!callTaken && std::chrono::steady_clock::now() > deadline) return {};
    // Waits up to kPollMs for traffic; a false result means the connection has closed.
    if (!dbus_connection_read_write(c, kPollMs)) {
      // The bus went away: before the call was taken there is no portal; after, no answer.
      ChooserAnswer lost;
      if (callTaken) lost.kind = ChooserAnswer::Kind::Failed;
      return lost;
    }
    while (Message m{dbus_connection_pop_message(c)}) {
      const int type = dbus_message_get_type(m.get());
      // The call's reply is recognised by the serial it was sent with.
      if (!callTaken && dbus_message_get_reply_serial(m.get()) == serial) {
        // No portal on the bus, or one without a file chooser: the next chooser is asked.
        if (type == DBUS_MESSAGE_TYPE_ERROR) return {};
        if (type != DBUS_MESSAGE_TYPE_METHOD_RETURN) continue;
        callTaken = true;
        // The reply's sender is the portal's unique name, and only signals from it are accepted
        // below.
        portal = dbus_message_get_sender(m.get()) ? dbus_message_get_sender(m.get()) : "";
        const char* handle = nullptr;
        // Portals older than the token rule name the request themselves.
        if (dbus_message_get_args(m.get(), nullptr, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID) &&
            requestPath != handle) {
          // When the returned handle differs from the predicted path, the answer is awaited on the
          // handle instead.
          requestPath = handle;
          ListenForResponse(c, requestPath);
        }
      } else if (callTaken && dbus_message_is_signal(m.get(), kRequestInterface, "Response") &&
                 dbus_message_has_path(m.get(), requestPath.c_str()) &&
                 dbus_message_has_sender(m.get(), portal.c_str())) {
        return AnswerFromResponse(m.get());
      }
    }
  }
  // This is reached only when abandoned: the portal is told to close its dialog, and no answer is
  // delivered.
  CloseRequest(c, requestPath);
  ChooserAnswer abandoned;
  abandoned.kind = ChooserAnswer::Kind::Abandoned;
  return abandoned;
}

} // namespace iplug::desktop
