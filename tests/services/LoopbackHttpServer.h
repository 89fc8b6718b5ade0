#pragma once
// A minimal HTTP server on 127.0.0.1 for the update-check tests: it answers every request with
// one canned reply (or holds the connection open without answering) and records the request
// lines it received. It listens on a free port and stops when destroyed.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
public:
  enum class Behaviour { kReply, kStall };

  // `reply` is sent as it stands, status line and headers included.
  explicit LoopbackHttpServer(std::string reply, Behaviour behaviour = Behaviour::kReply);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string Address() const;
  std::vector<std::string> RequestLines() const;

  // A complete "200 OK" reply with the given body.
  static std::string OkReply(const std::string& body);

private:
  void Serve();
  void Answer(int connection);

  std::string mReply;
  Behaviour mBehaviour;
  int mListener = -1;
  int mPort = 0;
  std::atomic<bool> mStopping{false};
  mutable std::mutex mMutex;
  std::vector<std::string> mRequestLines;
  std::thread mThread;
};
