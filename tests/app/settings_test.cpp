/*
 * Checks how preferences are read from a settings text and a legacy group text, how they are
 * encoded and saved, and the settlement and group tables their values are checked against. The
 * reading table states each expectation as changes to a default `prefs`, so a row shows only what
 * its file alters. Results are compared through encodePrefs as well as directly, which makes the
 * exact-bytes test the base the reading tests lean on. The saving test points AppData at a
 * temporary folder first.
 */
#include "settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "storage.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

// A default record byte for byte, with the keys in their fixed order. Untouched `Locations` are
// written as null, whereas an emptied `AlertLeads` is written as `[]`, as ExactBytes shows;
// reading treats those two forms of `AlertLeads` differently.
constexpr std::string_view kFresh =
    R"({"City":"ladan","Lang":0,"Theme":"dark","Queues":{"ladan":"3.1"},"RefreshMinutes":15,)"
    R"("AlertMinutes":15,"AlertLeads":[15],"Locations":null,"ReleasePolicy":0,"LastReleaseNotice":"",)"
    R"("ChangeNotices":true,"ReturnAlertMinutes":0,"PowerLog":true,"IconCountdown":false,)"
    R"("EmergencyNotices":true})";

// `legacy` is the text of the group file, which can only set the group of `ladan`. Both texts are
// views, so a row can include zero bytes by giving its length.
struct readCase {
  std::string_view file;
  std::string_view legacy;
  std::function<void(prefs&)> expect;  // changes to the defaults; none: the defaults
};

// A function that does nothing, not an empty std::function, because calling an empty one throws.
const auto same = [](prefs&) {};

// Two kinds of bad value are kept apart. A wrong type, which includes `1.0` for a whole number and
// a number beyond 64 bits, discards the whole file. A value of the right type but out of range
// loses only its own key: `"Lang":3` is dropped while `"Theme":"ice"` beside it is kept. A null
// leaves a plain value as it was, but it clears a list or the groups read earlier in the file.
const readCase kReadCases[] = {
    {"", "", same},
    {R"({"Lang":2})", "", [](prefs& p) { p.Lang = 2; }},
    {R"({"lang":1})", "", [](prefs& p) { p.Lang = 1; }},
    {R"({"Lang":"1"})", "", same},  // wrong type: the whole file is ignored
    {R"({"Lang":1,"Theme":5})", "", same},
    {R"({"Lang":true})", "", same},
    {R"({"Lang":-1,"Theme":"mint"})", "", [](prefs& p) { p.Theme = "mint"; }},
    {R"({"Lang":3,"Theme":"ice"})", "", [](prefs& p) { p.Theme = "ice"; }},
    {R"({"Lang":9223372036854775807,"Theme":"ice"})", "", [](prefs& p) { p.Theme = "ice"; }},
    {R"({"Lang":9223372036854775808,"Theme":"ice"})", "", same},  // beyond 64 bits
    {R"({"Lang":1.0})", "", same},
    {R"({"Lang":1e0})", "", same},
    // Keys apply in document order, whatever their letter case.
    {R"({"LANG":1,"Lang":2})", "", [](prefs& p) { p.Lang = 2; }},
    {R"({"Lang":2,"lang":1})", "", [](prefs& p) { p.Lang = 1; }},
    {R"({"City":"kyiv","city":"lviv","City":"sumy"})", "", [](prefs& p) { p.City = "sumy"; }},
    {R"({"Lang":null,"City":null,"Theme":null,"LastReleaseNotice":null,"ReleasePolicy":null})", "",
     same},
    {R"({"Lang":2,"Lang":null})", "", [](prefs& p) { p.Lang = 2; }},
    // Unknown keys of any type are skipped.
    {R"({"Extra":{"a":[1,2.5,{"b":null}],"Lang":"x"},"Other":[[]],"N":1e300,"Lang":2})", "",
     [](prefs& p) { p.Lang = 2; }},

    {R"({"AlertMinutes":0})", "",
     [](prefs& p) {
       // 0 is an accepted choice, unlike the 7 in the next row, which falls back to the default.
       p.AlertMinutes = 0;
       // No `AlertLeads` key was given, so the list follows `AlertMinutes`, and 0 minutes gives no
       // leads.
       p.AlertLeads = {};
     }},
    {R"({"AlertMinutes":7})", "", same},
    {R"({"AlertMinutes":60})", "",
     [](prefs& p) {
       p.AlertMinutes = 60;
       // The list is derived from the single value here too: 60 gives one lead of 60, in place of
       // the default 15.
       p.AlertLeads = {60};
     }},
    {R"({"AlertLeads":[],"AlertMinutes":30})", "",
     [](prefs& p) {
       p.AlertMinutes = 30;
       // An explicit empty list is a choice of its own and is not refilled from the 30 minutes,
       // although `AlertMinutes` comes later in the file.
       p.AlertLeads = {};
     }},
    {R"({"AlertLeads":null,"AlertMinutes":30})", "",
     [](prefs& p) {
       p.AlertMinutes = 30;
       // Null means that no list was given, so the lead comes from `AlertMinutes` after all.
       p.AlertLeads = {30};
     }},
    {R"({"AlertLeads":[90],"AlertLeads":null})", "", same},
    {R"({"AlertLeads":[200,0,-5,60,5,60,null,9223372036854775807,-9223372036854775808]})", "",
     [](prefs& p) {
       // 200, 0, -5, the null and the two 64-bit extremes are dropped, the repeated 60 is kept
       // once, and the rest is sorted. The next row shows the limit of twelve: of 14 down to 1 the
       // first twelve as written stay, so 2 and 1 are lost, not the largest values.
       p.AlertLeads = {5, 60};
     }},
    {R"({"alertleads":[14,13,12,11,10,9,8,7,6,5,4,3,2,1]})", "",
     [](prefs& p) { p.AlertLeads = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}; }},
    {R"({"AlertLeads":[9223372036854775808]})", "", same},
    {R"({"AlertLeads":[1.5]})", "", same},
    {R"({"AlertLeads":["5"]})", "", same},
    {R"({"AlertLeads":5})", "", same},

    {R"({"RefreshMinutes":0})", "", [](prefs& p) { p.RefreshMinutes = 0; }},
    {R"({"RefreshMinutes":5})", "", same},
    {R"({"RefreshMinutes":60.0})", "", same},

    {R"({"City":"kyiv"})", "", [](prefs& p) { p.City = "kyiv"; }},
    {R"({"City":"Kyiv"})", "", same},
    {R"({"City":"nowhere"})", "", same},
    {R"({"Theme":"Dark"})", "", same},
    {R"({"Theme":"ocean"})", "", [](prefs& p) { p.Theme = "ocean"; }},

    {R"({"Queues":{"kyiv":"7.1","nowhere":"1.1","lviv":"2.2","sumy":""}})", "",
     [](prefs& p) { p.Queues["lviv"] = "2.2"; }},
    {R"({"Queues":{"ladan":"1.2"}})", "2.2", [](prefs& p) { p.Queues["ladan"] = "1.2"; }},
    {R"({"Queues":{"ladan":"1.2 "}})", "", same},
    {R"({"Queues":{"lviv":"2.2"},"queues":{"kyiv":"1.1"}})", "",
     [](prefs& p) {
       // Two group objects are merged, even with their keys in different letter case, whereas a
       // second `Locations` list replaces the first. A later null, as in the next row, takes the
       // groups back to the defaults.
       p.Queues["lviv"] = "2.2";
       p.Queues["kyiv"] = "1.1";
     }},
    {R"({"Queues":{"lviv":"2.2"},"Queues":null})", "", same},
    {R"({"Queues":{"lviv":"2.2","lviv":null}})", "", same},
    {R"({"Queues":{"lviv":"2.2","lviv":"6.1"}})", "", [](prefs& p) { p.Queues["lviv"] = "6.1"; }},
    {R"({"Queues":{"lviv":2}})", "", same},
    {R"({"Queues":[]})", "", same},
    {R"({"Queues":"lviv"})", "", same},

    {R"({"ReleasePolicy":300})", "", same},
    {R"({"ReleasePolicy":-1})", "", same},
    {R"({"ReleasePolicy":9,"Lang":1})", "", [](prefs& p) { p.Lang = 1; }},
    {R"({"ReleasePolicy":3})", "", [](prefs& p) { p.ReleasePolicy = 3; }},

    {R"({"LastReleaseNotice":"3.2.0"})", "", [](prefs& p) { p.LastReleaseNotice = "3.2.0"; }},
    {R"({"powerlog":false})", "", [](prefs& p) { p.PowerLog = false; }},
    {R"({"PowerLog":false,"PowerLog":null})", "", [](prefs& p) { p.PowerLog = false; }},
    {R"({"PowerLog":null})", "", same},
    {R"({"PowerLog":0,"Lang":2})", "", same},  // wrong type: the whole file is ignored
    {R"({"iconcountdown":true,"EMERGENCYNOTICES":false})", "",
     [](prefs& p) {
       // Both values are the opposite of their defaults, so a key that was not recognised would
       // show up as a difference.
       p.IconCountdown = true;
       p.EmergencyNotices = false;
     }},
    {R"({"IconCountdown":null,"EmergencyNotices":null})", "", same},
    {R"({"IconCountdown":1,"Lang":2})", "", same},
    {R"({"EmergencyNotices":"false","Lang":2})", "", same},
    {R"({"LastReleaseNotice":"3.2"})", "", [](prefs& p) { p.LastReleaseNotice = "3.2"; }},
    {R"({"LastReleaseNotice":"03.2"})", "", same},
    {R"({"LastReleaseNotice":"v3.2.0"})", "", same},

    {R"({"changenotices":false})", "", [](prefs& p) { p.ChangeNotices = false; }},
    {R"({"ChangeNotices":false,"ChangeNotices":null})", "",
     [](prefs& p) { p.ChangeNotices = false; }},
    {R"({"Lang":2,"ChangeNotices":0})", "", same},
    {R"({"Lang":2,"ChangeNotices":"false"})", "", same},
    {R"({"ReturnAlertMinutes":15})", "", [](prefs& p) { p.ReturnAlertMinutes = 15; }},
    {R"({"returnalertminutes":1})", "", [](prefs& p) { p.ReturnAlertMinutes = 1; }},
    {R"({"ReturnAlertMinutes":180})", "", [](prefs& p) { p.ReturnAlertMinutes = 180; }},
    {R"({"ReturnAlertMinutes":181,"Lang":2})", "", [](prefs& p) { p.Lang = 2; }},
    {R"({"ReturnAlertMinutes":-5,"Lang":2})", "", [](prefs& p) { p.Lang = 2; }},
    {R"({"ReturnAlertMinutes":null})", "", same},
    {R"({"Lang":2,"ReturnAlertMinutes":1.5})", "", same},
    {R"({"Lang":2,"ReturnAlertMinutes":"15"})", "", same},
    {R"({"Lang":2,"ReturnAlertMinutes":true})", "", same},

    // Places: keys in any case, invalid and repeated places dropped, a null
    // element an empty place; a later list replaces an earlier one.
    {R"({"Locations":[{"city":"kyiv","QUEUE":"1.1"},null,{"City":"kyiv","Queue":"1.1"},)"
     R"({"City":"nowhere","Queue":"1.1"},{"City":"lviv","Queue":"7.1"},{"City":"lviv"},)"
     R"({"City":"lviv","Queue":"2.2","Extra":[1,{}]},{"Queue":null,"City":"sumy","queue":"6.2"}]})",
     "",
     [](prefs& p) {
       // The null, `nowhere`, group 7.1 and the `lviv` without a group are dropped, and so is the
       // second `kyiv`. Repeats are judged against kept places only, so the two refused `lviv`
       // entries do not block the valid one after them. For `sumy` the null group is overwritten
       // by the later `queue`.
       p.Locations = {{"kyiv", "1.1"}, {"lviv", "2.2"}, {"sumy", "6.2"}};
     }},
    {R"({"Locations":[{"City":"kyiv","Queue":"1.1"}],"Locations":[{"City":"lviv","Queue":"2.2"}]})",
     "",
     [](prefs& p) {
       p.Locations = {{"lviv", "2.2"}};
     }},
    {R"({"Locations":[{"City":"kyiv","Queue":"1.1"}],"Locations":null})", "", same},
    {R"({"Locations":[{"City":1}]})", "", same},
    {R"({"Locations":[{"City":{"x":1}}]})", "", same},
    {R"({"Locations":["kyiv"]})", "", same},
    {R"({"Locations":[[]]})", "", same},
    {R"({"Locations":{}})", "", same},

    // A file padded with zero bytes, as a crash can leave one, still holds
    // the user's choices before them.
    {std::string_view("{\"Lang\":2}\0\0\0", 13), "", [](prefs& p) { p.Lang = 2; }},

    // Malformed files are ignored whole; the legacy group still counts.
    {R"({"Lang":2)", "", same},
    {R"({"Lang":2}x)", "", same},
    {R"({"Lang":2} {})", "", same},
    {R"({"Lang":2,})", "", same},
    {R"({"Lang":2 /* two */})", "", same},
    {"\xEF\xBB\xBF{\"Lang\":2}", "", same},
    {"{\"Lang\":2,\"City\":\"\xff\"}", "", same},
    {"[]", "", same},
    {"\"x\"", "", same},
    {"null", "4.1", [](prefs& p) { p.Queues["ladan"] = "4.1"; }},
    {" ", "", same},
    {" \r\n{\"Lang\":2}\n\t", "", [](prefs& p) { p.Lang = 2; }},
    {R"({"Lang":"x"})", "2.2\n", [](prefs& p) { p.Queues["ladan"] = "2.2"; }},

    // The legacy group file.
    {"", "2.2\r\n", [](prefs& p) { p.Queues["ladan"] = "2.2"; }},
    {"", " \t4.1 ", [](prefs& p) { p.Queues["ladan"] = "4.1"; }},
    {"", "\u00A05.2\u3000", [](prefs& p) { p.Queues["ladan"] = "5.2"; }},
    {"", "2.3", same},
    {"", "2.2.", same},
    {"",
     "\xEF\xBB\xBF"
     "2.2",
     same},
    {R"({"City":"kyiv"})", "6.2",
     [](prefs& p) {
       p.City = "kyiv";
       // The legacy group goes to `ladan` even when another city is selected. It only fills a gap:
       // in an earlier row the file's own `ladan` group 1.2 wins over a legacy 2.2.
       p.Queues["ladan"] = "6.2";
     }},
};

TEST(ReadPrefs, FileContents) {
  for (const auto& c : kReadCases) {
    SCOPED_TRACE(::testing::Message() << "file " << c.file << " legacy " << c.legacy);
    prefs expected;
    // Starts from a fresh default record in each round, so no row inherits changes from the one
    // before.
    c.expect(expected);
    prefs got = readPrefs(c.file, c.legacy);
    // Comparing the encoded texts first prints both records on a mismatch; the direct comparison
    // below would report only false.
    EXPECT_EQ(encodePrefs(got), encodePrefs(expected));
    EXPECT_TRUE(got == expected);
  }
}

TEST(ReadPrefs, KeepsTheFirstTwelvePlaces) {
  std::string file = R"({"Locations":[)";
  std::vector<locationPreset> places;
  // Fifteen different settlements, so none is dropped as a repeat and only the limit can shorten
  // the list. There are twelve groups, hence the remainder: place 12 takes group 0 again.
  for (std::size_t i = 0; i < 15; ++i) {
    places.push_back({std::string(settlementTable[i].key), std::string(groupList[i % 12])});
    // The comma goes before each element but the first, because a stray one would make the whole
    // file malformed.
    file += (i ? "," : "") + std::string(R"({"City":")") + places.back().City + R"(","Queue":")" +
            places.back().Queue + "\"}";
  }
  file += "]}";
  // The expected list loses its last three places, 12 to 14, since the limit keeps those that come
  // first in the file.
  places.resize(12);
  EXPECT_EQ(readPrefs(file, "").Locations, places);
}

TEST(EncodePrefs, ExactBytes) {
  EXPECT_EQ(encodePrefs(prefs{}), kFresh);

  prefs p;
  p.City = "kyiv";
  p.Lang = 2;
  p.Theme = "mint";
  // Given out of order on purpose: the groups are written sorted by key, as `bila`, `kyiv`,
  // `ladan`. The places below keep the order they are given in, with `kyiv` before `bila`.
  p.Queues = {{"ladan", "3.1"}, {"kyiv", "1.2"}, {"bila", "2.1"}};
  p.RefreshMinutes = 0;
  p.AlertMinutes = 30;
  p.AlertLeads = {};
  p.Locations = {{"kyiv", "1.2"}, {"bila", "2.1"}};
  p.ReleasePolicy = 2;
  p.LastReleaseNotice = "3.2.0";
  p.ChangeNotices = false;
  p.ReturnAlertMinutes = 30;
  p.PowerLog = false;
  p.IconCountdown = true;
  p.EmergencyNotices = false;
  const std::string_view encoded =
      R"({"City":"kyiv","Lang":2,"Theme":"mint","Queues":{"bila":"2.1","kyiv":"1.2","ladan":"3.1"},)"
      R"("RefreshMinutes":0,"AlertMinutes":30,"AlertLeads":[],)"
      R"("Locations":[{"City":"kyiv","Queue":"1.2"},{"City":"bila","Queue":"2.1"}],)"
      R"("ReleasePolicy":2,"LastReleaseNotice":"3.2.0","ChangeNotices":false,)"
      R"("ReturnAlertMinutes":30,"PowerLog":false,"IconCountdown":true,"EmergencyNotices":false})";
  EXPECT_EQ(encodePrefs(p), encoded);
  // The round trip also depends on the empty `AlertLeads` being written as `[]`; a null would come
  // back as a lead of 30.
  EXPECT_TRUE(readPrefs(encodePrefs(p), "") == p);

  p = prefs{};
  p.AlertLeads = {1, 5, 180};
  EXPECT_NE(encodePrefs(p).find(R"("AlertLeads":[1,5,180])"), std::string::npos);
}

TEST(EncodePrefs, EscapesTexts) {
  prefs p;
  p.Theme = "q\"b\\s<>&\n\x01\u2028\xff\xC0\x80\xED\xA0\x80\u00E9\U0001F600";
  auto encoded = encodePrefs(p);
  // The raw literal expects the escapes spelled out as characters, including those for `<`, `>`,
  // `&` and U+2028. The second literal ends with a real é and emoji, which are written unescaped.
  EXPECT_NE(encoded.find(R"("Theme":"q\"b\\s\u003c\u003e\u0026\n\u0001\u2028\ufffd\ufffd\ufffd)"
                         "\\ufffd\\ufffd\\ufffd\u00E9\U0001F600\""),
            std::string::npos)
      << encoded;
}

TEST(SavePrefs, WritesTheWholeRecord) {
  testing::tempDir root;
  // savePrefs finds its folder through this variable; without the change the test would write over
  // the settings of whoever runs it.
  testing::scopedEnv env("AppData", root.path().string());
  prefs p;
  p.Lang = 1;
  savePrefs(p);
  // The test never creates the `KestroTray` folder, so saving has to do that as well.
  EXPECT_EQ(testing::readFile(root.path() / "KestroTray" / "settings-v2.json"), encodePrefs(p));
}

TEST(SettlementTable, RowsAndLookups) {
  // An assertion that ends the test on failure, because the fixed indexes 41 and 43 below need
  // these rows to exist.
  ASSERT_EQ(settlementTable.size(), 44u);
  EXPECT_EQ(settlementTable[0].key, "ladan");
  EXPECT_EQ(settlementTable[43].key, "mukachevo");
  std::set<std::string_view> keys;
  for (const auto& row : settlementTable) {
    keys.insert(row.key);
    // A settlement's page lies under its region.
    EXPECT_TRUE(row.path == row.region || row.path.starts_with(std::string(row.region) + "/"))
        << row.key;
    EXPECT_TRUE(isRegion(row.region));
  }
  // A set drops repeats, so 44 entries from 44 rows means that no key occurs twice.
  EXPECT_EQ(keys.size(), 44u);

  // Addresses are compared to show that `city` returns the table's own row. An unknown key, or a
  // known one in the wrong letter case, gives row 0, so a caller gets a usable settlement but no
  // sign of the miss.
  EXPECT_EQ(&city("nowhere"), &settlementTable[0]);
  EXPECT_EQ(&city("Kyiv"), &settlementTable[0]);
  EXPECT_EQ(&city("konotop-sumy"), &settlementTable[41]);
  EXPECT_EQ(settlementTable[41].path, "sumska-oblast/konotop");
  // `lookup` reports a miss through `found`, for callers that must tell an unknown key from row 0.
  auto [row, found] = lookup("kyiv");
  EXPECT_TRUE(found);
  EXPECT_EQ(row.key, "kyiv");
  EXPECT_FALSE(lookup("nowhere").found);
  EXPECT_FALSE(lookup("").found);
  EXPECT_FALSE(isRegion("ladan"));
  EXPECT_FALSE(isRegion(""));

  EXPECT_TRUE(
      testing::saysInEachLanguage([](int lang) { return std::string(name(city("kryvyi"), lang)); },
                                  {"Кривой Рог (ДТЭК)", "Кривий Ріг (ДТЕК)", "Kryvyi Rih (DTEK)"}));
  // There are three languages, so index 7 is out of range and falls back to the first text.
  EXPECT_EQ(tr({"ru", "uk", "en"}, 7), "ru");
}

TEST(Groups, OnlyTheTwelve) {
  for (auto group : groupList) EXPECT_TRUE(isQueue(group)) << group;
  // A group must match exactly, without spaces, a line end or extra digits. The last entry begins
  // with a full-width digit one, which looks like `1.1` but consists of other bytes.
  for (std::string_view text : {"", "1", "1.", "0.1", "7.1", "1.0", "1.3", "11", "1,1", "1.1\n",
                                " 1.1", "1.11", "a.1", "１.1"}) {
    EXPECT_FALSE(isQueue(text)) << text;
  }
}

TEST(Groups, CurrentQueue) {
  prefs p;
  EXPECT_EQ(currentQueueFor(p), "3.1");
  p.City = "kyiv";
  // A city without a stored group gives an empty text; the group of `ladan` is not borrowed for
  // it.
  EXPECT_EQ(currentQueueFor(p), "");
  p.Queues["kyiv"] = "2.1";
  EXPECT_EQ(currentQueueFor(p), "2.1");
}

}  // namespace
}  // namespace kestro
