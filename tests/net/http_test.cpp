/*
 * Exercises the blocking and the asynchronous HTTP client against a LoopbackHttpServer that each
 * test starts on its own port. Echo answers with a text of what arrived, so a test can check the
 * request as the server saw it. The client reports transport trouble in error and an HTTP answer
 * in status and body, and the tests pin down which case goes where. Asynchronous answers are
 * queued in the shared MainThreadQueue and delivered when the test drains it.
 */
#include "engine/net/Http.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "engine/net/Connectivity.h"
#include "tests/net/LoopbackHttpServer.h"

namespace tb {
namespace {

using test::LoopbackHttpServer;

// A proxy set in the environment must not swallow loopback requests.
const bool kNoProxy = setenv("no_proxy", "127.0.0.1", 1) == 0;

LoopbackHttpServer::Reply Echo(const LoopbackHttpServer::Request& r) {
  // Header names are looked up in lower case, as the server stores them; "-" marks a header that
  // was not sent.
  auto header = [&](const char* name) { return r.headers.count(name) ? r.headers.at(name) : "-"; };
  return {200,
          r.method + " " + r.path + " type=" + header("content-type") + " x=" + header("x-game") + " body=" + r.body};
}

TEST(Http, GetAndPostReachTheServer) {
  // The setenv call ran when kNoProxy was initialised; this checks that it worked.
  ASSERT_TRUE(kNoProxy);
  LoopbackHttpServer server(Echo);
  auto get = SendHttpRequest({.url = server.Url("/config?v=1")});
  EXPECT_TRUE(get.Succeeded()) << get.error;
  EXPECT_EQ(get.body, "GET /config?v=1 type=- x=- body=");

  // Designated initialisers have to follow the order in which the fields of the request are
  // declared.
  auto post = SendHttpRequest({.method = "POST",
                               .url = server.Url("/collect"),
                               .body = R"({"event":"level_start"})",
                               .headers = {{"Content-Type", "application/json"}, {"X-Game", "tb"}}});
  EXPECT_TRUE(post.Succeeded()) << post.error;
  EXPECT_EQ(post.body, R"(POST /collect type=application/json x=tb body={"event":"level_start"})");

  // The geo-IP lookup posts an empty form.
  auto form = SendHttpRequest({.method = "POST", .url = server.Url("/json")});
  EXPECT_EQ(form.body, "POST /json type=application/x-www-form-urlencoded x=- body=");
}

TEST(Http, StatusIsAnAnswerNotAnError) {
  LoopbackHttpServer server([](const auto&) { return LoopbackHttpServer::Reply{404, "nope"}; });
  auto r = SendHttpRequest({.url = server.Url("/missing")});
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "nope");
  // An empty error is not enough for success: the status counts too.
  EXPECT_FALSE(r.Succeeded());
}

TEST(Http, AnswerOverTheCapIsAnError) {
  // With a length the client can refuse from the header alone; without one it has to count the
  // bytes as they arrive. Both ways must end in the same error and drop the partial body.
  for (bool sendLength : {true, false}) {
    LoopbackHttpServer server([&](const auto&) {
      return LoopbackHttpServer::Reply{200, std::string(100'000, 'z'), sendLength};
    });
    auto r = SendHttpRequest({.url = server.Url("/big"), .maxResponseBytes = 10'000});
    EXPECT_EQ(r.error, "answer larger than 10000 bytes") << "with length " << sendLength;
    EXPECT_EQ(r.body, "");
    EXPECT_FALSE(r.Succeeded());

    // The cap is inclusive: exactly 100,000 bytes still pass.
    auto fits = SendHttpRequest({.url = server.Url("/big"), .maxResponseBytes = 100'000});
    EXPECT_TRUE(fits.Succeeded()) << fits.error;
    EXPECT_EQ(fits.body.size(), 100'000u);
  }
}

TEST(Http, SilentServerTimesOut) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  LoopbackHttpServer server([&](const auto&) {
    released.wait();
    return LoopbackHttpServer::Reply{200, "late"};
  });
  auto r = SendHttpRequest({.url = server.Url("/slow"), .timeoutSeconds = 0.2});
  // Has to come before the end of the scope, where the server's destructor joins the thread still
  // waiting in the handler.
  release.set_value();
  EXPECT_EQ(r.status, 0);
  // Leaves out the first letter so that both "Timed out" and "timed out" match; "onnect" in the
  // next test does the same.
  EXPECT_NE(r.error.find("imed out"), std::string::npos) << r.error;
}

TEST(Http, RefusedConnectionAndBadRequestsAreErrors) {
  int port;
  {
    // Borrows a port that was just free and gives it up again, so that nothing listens there when
    // the request is made.
    LoopbackHttpServer closed(Echo);
    port = closed.port();
  }
  auto refused = SendHttpRequest({.url = "http://127.0.0.1:" + std::to_string(port) + "/"});
  EXPECT_EQ(refused.status, 0);
  EXPECT_NE(refused.error.find("onnect"), std::string::npos) << refused.error;

  EXPECT_EQ(SendHttpRequest({.method = "DELETE", .url = "http://127.0.0.1/"}).error, "unsupported method DELETE");
  EXPECT_FALSE(SendHttpRequest({.url = "file:///etc/hostname"}).error.empty());
}

TEST(Http, AsyncAnswerArrivesOnlyThroughTheMainThreadQueue) {
  // The queue is shared by the whole process; leftovers would spoil the count of 2 below.
  MainThreadQueue::Get().Drain();
  LoopbackHttpServer server(Echo);
  std::vector<HttpResponse> answers;
  std::thread::id ranOn;
  for (const char* path : {"/a", "/b"}) {
    // The callback writes to locals by reference, which holds because Drain runs it before the
    // test returns.
    SendHttpRequestAsync({.url = server.Url(path)}, [&](const HttpResponse& r) {
      answers.push_back(r);
      ranOn = std::this_thread::get_id();
    });
  }
  // Wait for both workers to post (bounded so a broken client fails instead of hanging).
  for (int i = 0; i < 2000 && MainThreadQueue::Get().Pending() < 2; ++i) {
    // 2000 rounds of 5 ms put the limit at about 10 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(answers.empty());
  ASSERT_EQ(MainThreadQueue::Get().Pending(), 2u);
  MainThreadQueue::Get().Drain();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  std::vector<std::string> bodies{answers[0].body, answers[1].body};
  // The two requests run side by side and may finish in either order.
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies[0], "GET /a type=- x=- body=");
  EXPECT_EQ(bodies[1], "GET /b type=- x=- body=");
}

TEST(Connectivity, OverrideWinsOverTheSystem) {
  SetNetworkAvailableOverride(false);
  EXPECT_FALSE(IsNetworkAvailable());
  SetNetworkAvailableOverride(true);
  EXPECT_TRUE(IsNetworkAvailable());
  // Clears the override, which would otherwise stay in force for later tests.
  SetNetworkAvailableOverride(std::nullopt);
  (void)IsNetworkAvailable();  // whatever this machine has; must not crash
}

}  // namespace
}  // namespace tb
