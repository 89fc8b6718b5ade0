/*
 * Test doubles for the desktop portal's file chooser over D-Bus. PrivateBus::Start finds
 * dbus-daemon on the search path, writes a configuration for a session bus listening in a fresh
 * temporary folder, starts it and reads its address from its standard output; the destructor stops
 * the daemon and deletes the folder. FakePortal connects to that address on its own thread, takes
 * the portal's well-known name and answers each OpenFile or SaveFile call: it records the call,
 * returns a request handle, then sends a chosen URI, a cancel, or nothing. LastCall reads the
 * record under a mutex, and a Close of the latest request is noted.
 */
#include "FakePortal.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ProgramSearch.h"

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace ferrolith_test {

namespace {

// Limits the wait for each character of the daemon's address.
constexpr int kStartTimeoutMs = 10000;

std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  // A line ends at a newline, at 4096 characters, or when a wait times out or the read fails; what
  // was read so far is returned.
  while (line.size() < 4096) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kStartTimeoutMs) <= 0 || read(fd, &c, 1) != 1 || c == '\n') break;
    line += c;
  }
  return line;
}

std::string StringArg(DBusMessageIter* it) {
  // Any other type yields an empty string, so absent fields read as empty.
  if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRING) return {};
  const char* s = nullptr;
  dbus_message_iter_get_basic(it, &s);
  return s;
}

// Reads the options dictionary of a FileChooser call into `call`.
void ReadOptions(DBusMessageIter* dict, FakePortal::Call& call) {
  DBusMessageIter entry;
  // Walks the a{sv} dictionary entry by entry; each value is opened from its variant before it is
  // read.
  for (dbus_message_iter_recurse(dict, &entry); dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&entry)) {
    DBusMessageIter kv, value;
    dbus_message_iter_recurse(&entry, &kv);
    const std::string key = StringArg(&kv);
    dbus_message_iter_next(&kv);
    dbus_message_iter_recurse(&kv, &value);
    if (key == "handle_token") call.token = StringArg(&value);
    if (key == "modal" && dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_BOOLEAN) {
      dbus_bool_t b = FALSE;
      dbus_message_iter_get_basic(&value, &b);
      call.modal = b;
    }
    if (key == "current_folder" && dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_ARRAY) {
      DBusMessageIter bytes;
      dbus_message_iter_recurse(&value, &bytes);
      const char* data = nullptr;
      int n = 0;
      // The folder is a byte array that normally ends in a NUL, which is dropped.
      dbus_message_iter_get_fixed_array(&bytes, &data, &n);
      call.folder.assign(data, static_cast<size_t>(n));
      if (!call.folder.empty() && call.folder.back() == '\0') call.folder.pop_back();
    }
    // The filter is a name and a list of (type, pattern) pairs; only the first pair's pattern is
    // kept, after skipping its type.
    if (key == "current_filter") {
      DBusMessageIter filter, patterns, pattern;
      dbus_message_iter_recurse(&value, &filter);
      call.filterName = StringArg(&filter);
      dbus_message_iter_next(&filter);
      dbus_message_iter_recurse(&filter, &patterns);
      dbus_message_iter_recurse(&patterns, &pattern);
      dbus_message_iter_next(&pattern);
      call.filterGlob = StringArg(&pattern);
    }
  }
}

// Sends the Request's Response signal on the handle path; code 0 carries the chosen URI under
// "uris", any other code an empty result.
void SendResponse(DBusConnection* c, const std::string& path, dbus_uint32_t code, const std::string& uri) {
  DBusMessage* signal = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
  DBusMessageIter args, results, entry, variant, uris;
  dbus_message_iter_init_append(signal, &args);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
  if (code == 0) {
    const char* key = "uris";
    const char* value = uri.c_str();
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
    dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &value);
    dbus_message_iter_close_container(&variant, &uris);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&results, &entry);
  }
  dbus_message_iter_close_container(&args, &results);
  dbus_connection_send(c, signal, nullptr);
  dbus_message_unref(signal);
}

} // namespace

// Returns null when the daemon is not found or the folder, pipe, spawn or address fails.
std::unique_ptr<PrivateBus> PrivateBus::Start() {
  const std::string daemon = iplug::desktop::FindProgramOnPath("dbus-daemon", iplug::desktop::ProcessSearchPath());
  if (daemon.empty()) return nullptr;
  std::unique_ptr<PrivateBus> bus(new PrivateBus());
  std::string pattern = (std::filesystem::temp_directory_path() / "ferrolith-bus-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return nullptr;
  bus->mFolder = pattern;
  // A bus of our own: nothing is activated on it, so only the test's portal can answer.
  const std::string config = bus->mFolder + "/bus.conf";
  // A session bus listening in the temporary folder, with EXTERNAL authentication and a policy
  // that allows any sending and any name.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir="
                        << bus->mFolder
                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>\n";
  int out[2];
  // Close-on-exec keeps the pipe out of other children; the dup2 onto the daemon's standard output
  // gives it a descriptor without that flag.
  if (pipe2(out, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // Its complaints about resource limits it may not raise here are of no interest.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string configArg = "--config-file=" + config;
  // --print-address=1 writes the address to the pipe, and --nofork keeps pid the daemon itself.
  const char* argv[] = {daemon.c_str(), configArg.c_str(), "--nofork", "--print-address=1", nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, daemon.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Once the parent's write end is closed, ReadLine ends if the daemon exits without printing.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return nullptr;
  }
  bus->mPid = pid;
  bus->mAddress = ReadLine(out[0]);
  close(out[0]);
  // Returning null destroys bus, whose destructor stops the already running daemon and deletes the
  // folder.
  if (bus->mAddress.empty()) return nullptr;
  return bus;
}

PrivateBus::~PrivateBus() {
  if (mPid > 0) {
    // SIGTERM, then waitpid to reap the daemon so no zombie remains.
    kill(mPid, SIGTERM);
    waitpid(mPid, nullptr, 0);
  }
  std::error_code ignored;
  if (!mFolder.empty()) std::filesystem::remove_all(mFolder, ignored);
}

FakePortal::FakePortal(const std::string& busAddress, Reply reply, std::string uri)
    : mReply(reply), mUri(std::move(uri)), mThread([this, busAddress] { Serve(busAddress); }) {}

FakePortal::~FakePortal() {
  // The serving loop sees mStop within one 20 ms wait and returns, so join does not hang.
  mStop = true;
  mThread.join();
}

FakePortal::Call FakePortal::LastCall() const {
  const std::lock_guard lock(mMutex);
  return mLast;
}

void FakePortal::Serve(const std::string& busAddress) {
  DBusError error;
  dbus_error_init(&error);
  // A private connection is closed and released by Serve alone.
  DBusConnection* c = dbus_connection_open_private(busAddress.c_str(), &error);
  if (!c) {
    dbus_error_free(&error);
    return;
  }
  // libdbus would otherwise end the whole test process when the bus goes away.
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  // DO_NOT_QUEUE: if the name is already owned, mReady stays false and the loop never runs.
  if (dbus_bus_register(c, &error) &&
      dbus_bus_request_name(c, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
          DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
    mReady = true;
  dbus_error_free(&error);
  std::string requestPath;
  // read_write returns false once the connection is lost, which also ends the loop.
  while (mReady && !mStop.load() && dbus_connection_read_write(c, 20)) {
    while (DBusMessage* m = dbus_connection_pop_message(c)) {
      const bool open = dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile");
      const bool save = dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "SaveFile");
      if (open || save) {
        Call call;
        call.method = open ? "OpenFile" : "SaveFile";
        DBusMessageIter args;
        dbus_message_iter_init(m, &args);
        call.parentWindow = StringArg(&args);
        dbus_message_iter_next(&args);
        call.title = StringArg(&args);
        dbus_message_iter_next(&args);
        ReadOptions(&args, call);
        // The sender's unique name loses its leading character and its dots become underscores,
        // e.g. ":1.42" becomes "1_42", as the portal's handle path uses.
        std::string sender = dbus_message_get_sender(m) + 1;
        for (char& ch : sender)
          if (ch == '.') ch = '_';
        // Kept across messages so a later Close can be matched to the latest request.
        requestPath = "/org/freedesktop/portal/desktop/request/" + sender + "/" + call.token;
        DBusMessage* reply = dbus_message_new_method_return(m);
        const char* handle = requestPath.c_str();
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
        dbus_connection_send(c, reply, nullptr);
        dbus_message_unref(reply);
        {
          const std::lock_guard lock(mMutex);
          mLast = call;
        }
        // Choose sends code 0 with mUri, any other reply except Hold sends code 1.
        if (mReply != Reply::Hold) SendResponse(c, requestPath, mReply == Reply::Choose ? 0 : 1, mUri);
        // Flushed before mCalls advances, so a test that sees the count go up knows the reply and
        // response are on the bus.
        dbus_connection_flush(c);
        ++mCalls;
      } else if (dbus_message_is_method_call(m, "org.freedesktop.portal.Request", "Close") &&
                 dbus_message_has_path(m, requestPath.c_str())) {
        mClosed = true;
      }
      dbus_message_unref(m);
    }
  }
  dbus_connection_close(c);
  dbus_connection_unref(c);
}

} // namespace ferrolith_test
