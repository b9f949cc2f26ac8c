// A tiny HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests: one
// thread accepts, one thread per connection calls the handler and answers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tb::test {

// The port accepts connections once the constructor returns, and the destructor waits for every
// connection to end, so a handler that blocks has to be released first. The handler runs on the
// connection threads, possibly several at once, and must guard what it shares. One connection
// carries one request.
class LoopbackHttpServer {
 public:
  struct Request {
    std::string method, path, body;
    std::map<std::string, std::string> headers;  // names in lower case
  };
  struct Reply {
    int status = 200;
    std::string body;
    bool sendLength = true;  // false: no Content-Length, the body ends when the connection closes
  };
  using Handler = std::function<Reply(const Request&)>;

  explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listen_, 16);
    // Binding to port 0 lets the kernel choose a free port; getsockname reads back which one it
    // was.
    socklen_t len = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
    // Started last, because the loop uses the listening socket and the wake pipe set up above.
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  // Order matters: the byte in the pipe ends AcceptLoop, joining it means no connection can be
  // added any more, and only then are the connection threads collected and joined. The descriptors
  // are closed once no thread uses them.
  ~LoopbackHttpServer() {
    if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
    acceptor_.join();
    std::vector<std::thread> connections;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connections.swap(connections_);
    }
    for (auto& t : connections) t.join();
    close(listen_);
    close(wake_[0]);
    close(wake_[1]);
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void AcceptLoop() {
    for (;;) {
      pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      // Checked before accept, so shutdown wins over a client that is still queued.
      if (fds[1].revents) return;
      int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      connections_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  void Serve(int fd) {
    std::string data;
    char buf[4096];
    size_t headerEnd;
    // The whole buffer is searched again after each read, since the blank line may be split
    // between two reads.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return (void)close(fd);
      data.append(buf, static_cast<size_t>(n));
    }
    Request req;
    std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // Path is what lies between the first and the last space: in "GET /a HTTP/1.1" these are at 3
    // and 6, giving two characters from 4, "/a".
    size_t s1 = requestLine.find(' '), s2 = requestLine.rfind(' ');
    req.method = requestLine.substr(0, s1);
    req.path = requestLine.substr(s1 + 1, s2 - s1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      size_t end = head.find("\r\n", pos);
      // The last header line has no line break of its own, as head was cut just before the blank
      // line.
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(pos, end - pos);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        size_t v = line.find_first_not_of(' ', colon + 1);
        req.headers[name] = v == std::string::npos ? "" : line.substr(v);
      }
      pos = end + 2;
    }
    size_t length = req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
    // The reads above may already have taken in part of the body; the loop fetches the rest.
    req.body = data.substr(headerEnd + 4);
    while (req.body.size() < length) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      req.body.append(buf, static_cast<size_t>(n));
    }
    Reply reply = handler_(req);
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Answer\r\nConnection: close\r\n";
    if (reply.sendLength) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "\r\n" + reply.body;
    for (size_t sent = 0; sent < out.size();) {
      // send may take only part of the data. MSG_NOSIGNAL turns a client that has hung up into an
      // error return instead of a SIGPIPE that would end the test process.
      ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    close(fd);
  }

  Handler handler_;
  int listen_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::thread acceptor_;
  // Guards connections_, which the accept thread fills and the destructor empties.
  std::mutex mutex_;
  std::vector<std::thread> connections_;
};

}  // namespace tb::test
