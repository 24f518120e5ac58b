// The exchange every client shares, against a loopback server that answers with fixed bytes:
// which answer's headers are kept, where a body goes, and how a transfer is stopped.
#include <gtest/gtest.h>
#include <melliwax/http_transfer.h>

#include <optional>
#include <string>

#include "raw_server.h"

namespace melliwax::clients {
namespace {

using backend::testing::RawServer;

// The server sends both answers in one go. X-Interim must vanish when the second status line
// arrives, and the double space and trailing blank around Ab-7 test the trimming.
TEST(HttpTransfer, HeadersAreTheFinalAnswersAfterAnInterimOne) {
  RawServer server(
      "HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n"
      "HTTP/1.1 201 Created\r\nX-Request-Id:  Ab-7 \r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  CurlHandle handle;
  const TransferResponse answer = handle.perform({.url = server.url(), .collectHeaders = true});
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(answer.body, "ok");
  EXPECT_EQ(answer.headers.count("x-interim"), 0u);
  ASSERT_EQ(answer.headers.count("x-request-id"), 1u);
  EXPECT_EQ(answer.headers.at("x-request-id"), "Ab-7");
  EXPECT_EQ(answer.headers.at("content-length"), "2");
}

struct BodyCase {
  const char* name;
  int status;
  bool withSink;
  bool streamed;  // whether the body reaches the sink rather than the response
};

class BodyDestination : public ::testing::TestWithParam<BodyCase> {};

// The body must arrive in exactly one place, so both the sink's text and the response's body are
// compared, the unused one with an empty text.
TEST_P(BodyDestination, OnlyAnOkAnswerIsStreamed) {
  const auto& c = GetParam();
  const std::string body = "{\"line\": 1}\n{\"line\": 2}\n";
  RawServer server("HTTP/1.1 " + std::to_string(c.status) + " Any\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  std::string streamed;
  TransferRequest request{.url = server.url()};
  // Without a sink the function stays empty, and even a 200 body is collected in the response.
  if (c.withSink) request.onOkBody = [&streamed](std::string_view bytes) { streamed.append(bytes); };
  // The handle is a temporary; the answer is returned by value and does not depend on it.
  const TransferResponse answer = CurlHandle().perform(request);
  EXPECT_EQ(answer.status, c.status);
  EXPECT_EQ(streamed, c.streamed ? body : "");
  EXPECT_EQ(answer.body, c.streamed ? "" : body);
}

// The 201 row shows that streaming depends on status 200 itself and not on success in general. The
// names become the suffixes of the test names.
INSTANTIATE_TEST_SUITE_P(Cases, BodyDestination,
                         ::testing::Values(BodyCase{"OkWithSink", 200, true, true},
                                           BodyCase{"OkWithoutSink", 200, false, false},
                                           BodyCase{"CreatedWithSink", 201, true, false},
                                           BodyCase{"RefusedWithSink", 401, true, false},
                                           BodyCase{"ServerErrorWithSink", 503, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The exception must pass through libcurl's C code unharmed, so the test expects the original type
// and text and not a TransferError.
TEST(HttpTransfer, WhatTheSinkThrowsEndsTheTransferAndReachesTheCaller) {
  RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nfull");
  CurlHandle handle;
  try {
    // Throws on the first piece, before any of the body is taken.
    handle.perform({.url = server.url(),
                    .onOkBody = [](std::string_view) { throw std::length_error("no room for the body"); }});
    FAIL() << "the sink's failure was lost";
  } catch (const std::length_error& error) {
    EXPECT_STREQ(error.what(), "no room for the body");
  }
  // The handle serves the next request as before.
  EXPECT_EQ(handle.perform({.url = server.url()}).body, "full");
}

// Each row sets a single limit, so the transfer can end only for the reason that row names.
struct StopCase {
  const char* name;
  TransferRequest limits;  // everything but the address
  CURLcode expected;
};

// True from the start, so the transfer stops at the first progress callback. It has static storage
// because the request holds just a pointer to it.
const std::atomic<bool> kCancelled{true};

class StoppedTransfer : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedTransfer, SilentServerEndsInOneErrorWithItsCode) {
  const auto& c = GetParam();
  RawServer silent(std::nullopt);
  // Copied because the parameter is const and the address is known only once the server is
  // running.
  TransferRequest request = c.limits;
  request.url = silent.url();
  try {
    CurlHandle().perform(request);
    FAIL() << "a silent server gave an answer";
  } catch (const TransferError& error) {
    // Checks the code for callers that branch on it, and below it the text, which must be
    // libcurl's own wording for that code.
    EXPECT_EQ(error.code(), c.expected) << error.what();
    EXPECT_STREQ(error.what(), curlLibrary().easy_strerror(c.expected));
  }
}

// The total limit and the stall give the same code, so a caller cannot tell them apart by it. The
// stall row takes at least a second, as that limit counts in whole seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoppedTransfer,
    ::testing::Values(
        StopCase{"Cancelled", {.cancelled = &kCancelled}, CURLE_ABORTED_BY_CALLBACK},
        StopCase{"TotalTimeout", {.totalTimeout = std::chrono::milliseconds(300)}, CURLE_OPERATION_TIMEDOUT},
        StopCase{"Stalled", {.stallTimeout = std::chrono::seconds(1)}, CURLE_OPERATION_TIMEDOUT}),
    [](const auto& info) { return std::string(info.param.name); });

// No server is needed: libcurl refuses the scheme before it opens anything. The handle has to do
// this itself, since perform does not check the address beforehand.
TEST(HttpTransfer, NothingIsSentOverAnotherProtocol) {
  try {
    CurlHandle().perform({.url = "file:///etc/hostname"});
    FAIL() << "a file was read";
  } catch (const TransferError& error) {
    EXPECT_EQ(error.code(), CURLE_UNSUPPORTED_PROTOCOL);
  }
}

}  // namespace
}  // namespace melliwax::clients
