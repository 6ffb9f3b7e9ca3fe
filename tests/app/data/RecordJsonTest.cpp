/*
 * Pins the JSON text of stored records in both directions: what Serialize writes, and which texts
 * Deserialize accepts, repairs or refuses. A failure is an empty result, while a missing member, a
 * null or a bad date leaves a default inside an otherwise good record. Written text is compared
 * exactly, so member order, spacing and default values are part of the format.
 */
#include "app/data/CatalogueRecords.h"
#include "app/data/RecordJson.h"
#include "app/data/StatArchive.h"

#include <gtest/gtest.h>

using namespace Brimora::Module;
using namespace Brimora::Utility;

TEST(RecordJsonTest, WritesMembersInDeclaredOrderCompactly) {
    StatArchive s;
    s.flt = Engine::DateTime(2024, 3, 5, 14, 7, 9);
    // Only flt was set; the rest shows the defaults of a new record, with an unset date written as
    // year 0001.
    EXPECT_EQ(*Serialize(s), R"({"flt":"03/05/2024 14:07:09","lrt":"01/01/0001 00:00:00","ldt":"01/01/0001 00:00:00",)"
                             R"("newbee":true,"hints":3,"fills":3,"fc":0,"oc":1,"qc":0})");
    // b2 stands before a1 to show that list entries are not sorted.
    LevelConfig lc{"c1", {{"b2", 0, 5}, {"a1", 1, 0}}};
    EXPECT_EQ(*Serialize(lc), R"({"cid":"c1","data":[{"n":"b2","b":0,"u":5},{"n":"a1","b":1,"u":0}]})");
}

TEST(RecordJsonTest, ReadingSkipsUnknownMembersKeepsDefaultsAndFailsOnWrongTypes) {
    auto stat = Deserialize<StatArchive>(R"({"fc":4,"extra":[1,{"x":2}],"oc":9})");
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->fc, 4);
    EXPECT_EQ(stat->oc, 9);
    EXPECT_EQ(stat->hints, 3);
    EXPECT_EQ(stat->flt, Engine::DateTime());

    // 4294967296 is 2^32, which cut to 32 bits would read as 0; it has to fail instead.
    for (const char* bad : {R"({"fc":"4"})", R"({"fc":4.5})", R"({"fc":4294967296})", R"({"newbee":1})", R"([1,2])",
                            "{\"fc\":", "not json", ""})
        EXPECT_FALSE(Deserialize<StatArchive>(bad)) << bad;
    // A wrong type deep inside a list fails the whole record, not just that entry.
    EXPECT_FALSE(Deserialize<LevelConfig>(R"({"data":[{"n":1}]})"));
    auto nulls = Deserialize<LevelConfig>(R"({"cid":null,"data":null})");
    ASSERT_TRUE(nulls);
    EXPECT_TRUE(nulls->cid.empty());
    EXPECT_TRUE(nulls->data.empty());
}

TEST(RecordJsonTest, AWholeNumberWrittenAsAFloatReadsAsAnInteger) {
    // The last two values are the ends of the int range, and the refused list below goes one past
    // each. The range has to be tested before converting, since C++ leaves an out-of-range float
    // to int conversion undefined.
    const std::pair<const char*, int> whole[] = {
        {R"({"fc":4.0})", 4}, {R"({"fc":-2.0})", -2}, {R"({"fc":1e3})", 1000}, {R"({"fc":-0.0})", 0},
        {R"({"fc":2147483647.0})", 2147483647}, {R"({"fc":-2147483648.0})", -2147483648},
    };
    for (const auto& [text, value] : whole) {
        auto stat = Deserialize<StatArchive>(text);
        ASSERT_TRUE(stat) << text;
        EXPECT_EQ(stat->fc, value) << text;
    }
    for (const char* bad : {R"({"fc":4.5})", R"({"fc":-0.25})", R"({"fc":2147483648.0})", R"({"fc":-2147483649.0})",
                            R"({"fc":1e300})", R"({"fc":"4.0"})", R"({"fc":true})", R"({"fc":[4.0]})"})
        EXPECT_FALSE(Deserialize<StatArchive>(bad)) << bad;
    auto map = Deserialize<Engine::OrderedMap<std::string, int>>(R"({"a1":40.0,"b2":100})");
    ASSERT_TRUE(map);
    EXPECT_EQ(*map->Find("a1"), 40);
}

TEST(RecordJsonTest, ADateNotInTheStoredFormReadsAsMissing) {
    // The month comes first, so "13/05/2024" fails as month 13.
    for (const char* bad : {R"("2024-03-05 14:07:09")", R"("03/05/2024")", R"("13/05/2024 14:07:09")", R"("")", "5", "null"}) {
        // The bad date sits between two good members, so the checks also prove that reading
        // carries on after it.
        const std::string text = std::string(R"({"flt":"03/05/2024 14:07:09","ldt":)") + bad + R"(,"fc":4})";
        auto stat = Deserialize<StatArchive>(text);
        ASSERT_TRUE(stat) << text;
        EXPECT_EQ(stat->flt, Engine::DateTime(2024, 3, 5, 14, 7, 9)) << text;
        EXPECT_EQ(stat->ldt, Engine::DateTime()) << text;
        EXPECT_EQ(stat->fc, 4) << text;
    }
    // In a map of dates a bad one is left out, as if it had never been recorded.
    using DateMap = Engine::OrderedMap<std::string, Engine::DateTime>;
    auto dates = Deserialize<DateMap>(R"({"ga":"yesterday","ka":"03/05/2024 00:00:00","c1":7})");
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->Keys(), std::vector<std::string>{"ka"});
    EXPECT_FALSE(Deserialize<DateMap>(R"(["ka"])"));
}

TEST(RecordJsonTest, MapsKeepTheFileOrderBothWays) {
    // These keys are neither ascending nor descending, so sorting in either direction would show.
    auto map = Deserialize<Engine::OrderedMap<std::string, int>>(R"({"z9":100,"a1":40,"m5":100})");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->Keys(), (std::vector<std::string>{"z9", "a1", "m5"}));
    EXPECT_EQ(*Serialize(*map), R"({"z9":100,"a1":40,"m5":100})");
    EXPECT_EQ(*Serialize(Engine::OrderedMap<std::string, int>{}), "{}");
    EXPECT_EQ(*Serialize(std::vector<std::string>{}), "[]");
}

TEST(RecordJsonTest, TextThatIsNotUtf8CannotBeWritten) {
    LevelData d;
    // Neither byte can occur in UTF-8, so writing fails instead of storing altered text.
    d.n = std::string("\xff\xfe", 2);
    EXPECT_FALSE(Serialize(d));
    d.n = "日本";
    EXPECT_EQ(*Serialize(d), "{\"n\":\"日本\",\"b\":0,\"u\":0}");
}
