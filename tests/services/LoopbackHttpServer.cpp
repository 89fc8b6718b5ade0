/*
 * The constructor binds a listener to an ephemeral loopback port and starts one thread running
 * Serve. Serve accepts connections one at a time and hands each to Answer. The destructor sets
 * mStopping, joins the thread, then closes the listener. Every wait goes through WaitReadable,
 * which polls in 20 ms slices and rechecks mStopping. The thread therefore notices shutdown within
 * about one slice, even while a stalled client holds it. mRequestLines is shared with the test
 * thread and guarded by mMutex.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 20;

// Returns false only once stopping is set. Poll errors are retried like timeouts.
bool WaitReadable(int fd, const std::atomic<bool>& stopping) {
  while (!stopping) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, kPollMs) > 0) return true;
  }
  return false;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(std::string reply, Behaviour behaviour)
    : mReply(std::move(reply)), mBehaviour(behaviour) {
  mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The kernel picks the port, and getsockname reads it back.
  address.sin_port = 0; // any free port
  socklen_t length = sizeof address;
  if (mListener < 0 || bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(mListener, 8) != 0 || getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  mPort = ntohs(address.sin_port);
  mThread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Set before joining, so the Serve loop can see it and exit.
  mStopping = true;
  if (mThread.joinable()) mThread.join();
  // Closed only after the join, so Serve never polls a closed descriptor.
  if (mListener >= 0) close(mListener);
}

std::string LoopbackHttpServer::Address() const { return "http://127.0.0.1:" + std::to_string(mPort); }

std::vector<std::string> LoopbackHttpServer::RequestLines() const {
  std::lock_guard lock(mMutex);
  // Returns a copy taken under the lock, because the server thread may still be appending.
  return mRequestLines;
}

std::string LoopbackHttpServer::OkReply(const std::string& body) {
  // Content-Length and "Connection: close" tell the client where the reply ends.
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

void LoopbackHttpServer::Serve() {
  while (WaitReadable(mListener, mStopping)) {
    const int connection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    close(connection);
  }
}

void LoopbackHttpServer::Answer(int connection) {
  std::string request;
  char buffer[1024];
  // Reads only up to the blank line that ends the headers, and any body is ignored. If stopping
  // cuts the loop short, the partial request is still recorded.
  while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(connection, mStopping)) {
    const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
    // If the peer closes or recv fails, the request is not recorded.
    if (got <= 0) return;
    request.append(buffer, static_cast<size_t>(got));
  }
  {
    std::lock_guard lock(mMutex);
    // Without a CRLF, the whole received text is recorded as the line.
    mRequestLines.push_back(request.substr(0, request.find("\r\n")));
  }
  if (mBehaviour == Behaviour::kStall) {
    // Hold the connection open without answering until the client gives up or the test ends.
    while (WaitReadable(connection, mStopping))
      if (recv(connection, buffer, sizeof buffer, 0) <= 0) break;
    return;
  }
  std::string_view rest = mReply;
  while (!rest.empty()) {
    // MSG_NOSIGNAL keeps a client that has already hung up from raising SIGPIPE. Partial sends
    // loop until the reply is done.
    const ssize_t sent = send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    rest.remove_prefix(static_cast<size_t>(sent));
  }
}
