// The pieces of the stream protocol that need no server: cutting bytes into lines, and reading
// op ids and checksums in every form the service sends them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "line_framer.h"
#include "protocol_values.h"

namespace melliwax::sync {
namespace {

using ::testing::ElementsAre;
using Json = nlohmann::json;

TEST(LineFramer, EveryLineOnceWhateverTheChunks) {
  const std::string stream = "{\"a\":\"é\"}\n{\"b\":1}\n\n  {\"c\":\"日本\"}\r\n{\"d\":2}";
  // Every way of cutting the stream in two and in single bytes, cuts inside the multi-byte
  // characters included.
  std::vector<std::vector<std::string>> cuttings;
  for (std::size_t cut = 0; cut <= stream.size(); ++cut)
    cuttings.push_back({stream.substr(0, cut), stream.substr(cut)});
  std::vector<std::string> bytes;
  for (char c : stream) bytes.emplace_back(1, c);
  cuttings.push_back(bytes);
  for (const auto& chunks : cuttings) {
    std::vector<std::string> lines;
    LineFramer framer([&lines](std::string line) { lines.push_back(std::move(line)); });
    for (const auto& chunk : chunks) framer.feed(chunk);
    EXPECT_TRUE(framer.holdsPartialLine());
    framer.finish();
    EXPECT_THAT(lines, ElementsAre("{\"a\":\"é\"}", "{\"b\":1}", "{\"c\":\"日本\"}", "{\"d\":2}"))
        << "first chunk: " << chunks.front().size() << " bytes";
  }
}

TEST(ProtocolValues, ChecksumsInEveryFormTheServiceSends) {
  struct Case {
    const char* json;
    std::uint32_t expected;
  } cases[] = {{"2582164875", 2582164875u},
               {"-1712802421", 2582164875u},
               {"4000000123", 4000000123u},
               {"-294967173", 4000000123u},
               {"3573495687.0", 3573495687u},
               {"-721471609.0", 3573495687u},
               {"0", 0u},
               {"4294967295", 4294967295u},
               {"-2147483648", 2147483648u}};
  for (const auto& c : cases) EXPECT_EQ(parseChecksum(Json::parse(c.json)), c.expected) << c.json;
  for (const char* bad : {"4294967296", "-2147483649", "1.5", "\"12\"", "null"}) {
    EXPECT_THROW(parseChecksum(Json::parse(bad)), ProtocolError) << bad;
  }
}

TEST(ProtocolValues, ChecksumSumsWrapPastTwoToTheThirtyTwo) {
  // PUT 3000000000, PUT 1000000000, REMOVE of the first with 123: the bucket's checksum.
  std::uint32_t sum =
      parseChecksum(Json(3000000000u)) + parseChecksum(Json(1000000000u)) + parseChecksum(Json(123));
  EXPECT_EQ(sum, parseChecksum(Json(-294967173)));
}

TEST(ProtocolValues, OpIdsAreDecimalTextsOfTheWholeInt64Range) {
  EXPECT_EQ(parseOpId(Json("9223372036854775807")), INT64_MAX);
  EXPECT_EQ(parseOpId(Json("9007199254740993")), 9007199254740993);
  for (const Json& bad : {Json(17), Json("9223372036854775808"), Json("-1"), Json("12a"), Json(""), Json()}) {
    EXPECT_THROW(parseOpId(bad), ProtocolError) << bad.dump();
  }
}

}  // namespace
}  // namespace melliwax::sync
