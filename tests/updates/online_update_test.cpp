/*
 * Checks the online update from feed text to installation, mostly without a network. The version
 * and feed tests feed text to the readers, and the package tests sign small images with throw-away
 * keys. The policy tests drive one onlineState by hand: beginOnlineUpdate registers a task and
 * hands out a ticket, acceptOnlineUpdate takes the result carrying that ticket, and onlineTick
 * decides what is due next. The installation tests go on from a state that holds a downloaded
 * package. With KESTRO_STANDIN_TESTS defined, the same checks and downloads also run through the
 * real HTTP client against a local release site.
 */
#include "online_update.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "test_support.hpp"
#include "tray.hpp"
#include "update_packages.hpp"

#ifdef KESTRO_STANDIN_TESTS
#include "standin_fixture.hpp"
#endif

namespace kestro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

// Plays the installed version: 3.1.1 and 3.2 count as newer, while 3.1.0, 3.1 and 3.0.9 do not.
// The feed and package tests choose their versions around it, so raising it changes which of their
// cases should pass.
constexpr updateVersion kRunning{3, 1, 0};
// These texts are compared in full, so rewording an error in the update code has to be matched
// here.
constexpr std::string_view kBadMetadata = "invalid Windows release metadata";
constexpr std::string_view kMismatch = "release SHA-256 or size does not match";
constexpr std::string_view kBadSignature = "invalid release signature or version";
// A fixed moment, handed to the policy code as its clock. Due times are written as offsets from
// it, which keeps the outcomes independent of when the tests run. It also appears as text in the
// attempt marker.
const instant kNow = testing::utc(2026, 3, 29, 1, 30);

// A label has two or three decimal parts, a missing third one reading as 0, so 3.2 equals 3.2.0.
// Leading zeros, signs, spaces and empty parts are refused, which leaves 3.2 and 3.2.0 as the two
// spellings of one version.
TEST(OnlineUpdate, VersionLabels) {
  struct labelCase {
    std::string_view text;
    bool valid;
    updateVersion version;
  };
  // The limits sit at 32 bits: 4294967295 is the largest part that fits, and 4294967296 has to be
  // refused instead of wrapping round to 0.
  const labelCase cases[] = {
      {"3.1.0", true, {3, 1, 0}},
      {"3.2", true, {3, 2, 0}},
      {"0.0.0", true, {0, 0, 0}},
      {"10.20.30", true, {10, 20, 30}},
      {"4294967295.4294967295.4294967295", true, {4294967295u, 4294967295u, 4294967295u}},
      {"4294967296.0", false, {}},
      {"99999999999.0", false, {}},
      {"3", false, {}},
      {"3.1.0.0", false, {}},
      {"03.1", false, {}},
      {"3.01", false, {}},
      {"3.1.00", false, {}},
      {"+3.1", false, {}},
      {"-3.1", false, {}},
      {"3.1.", false, {}},
      {".3.1", false, {}},
      {"3..1", false, {}},
      {"3.1 ", false, {}},
      {"v3.1", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    auto label = readVersionLabel(c.text);
    EXPECT_EQ(label.valid, c.valid) << c.text;
    // For a refused label the version is left unchecked; callers have to look at `valid` first.
    if (c.valid) {
      EXPECT_EQ(label.version, c.version) << c.text;
    }
  }
  // Parts are compared from the left, so 2.9.9 is below 3.0.0 although its later parts are larger.
  EXPECT_LT((updateVersion{3, 1, 0}), (updateVersion{3, 1, 1}));
  EXPECT_LT((updateVersion{2, 9, 9}), (updateVersion{3, 0, 0}));
}

// --- The feed ----------------------------------------------------------------

json feedOf(const std::string& version) {
  // Valid in every field when `version` is a valid label. The address is made from the same label,
  // so a bad label gives a feed whose fault is the version alone, while changing f["version"]
  // afterwards leaves the address behind and breaks the match.
  return {{"schema", 1},
          {"version", version},
          {"url", releasePackageAddress(version)},
          {"size", 4096},
          {"sha256", std::string(64, 'a')},
          {"notes", "Fixes."}};
}

// The letter takes two bytes in UTF-8. 1,024 letters make 2,048 bytes and just fit the notes;
// 1,025 make 2,050 and do not, which shows that the limit counts bytes and not letters.
std::string cyrillic(std::size_t letters) {
  std::string out;
  for (std::size_t i = 0; i < letters; ++i) out += "ж";
  return out;
}

// Rows edit a feed that would pass, so a refusal can be traced to the edit. The sizes 148 and
// 33,554,432 are both allowed, and the values just outside them are not.
TEST(ReleaseFeed, FieldRules) {
  struct {
    const char* what;
    // Gets the feed by reference: a row may change one field or replace the whole object.
    std::function<void(json&)> edit;
    bool valid;
  } const cases[] = {
      {"as published", [](json&) {}, true},
      {"two-part version with its own address", [](json& f) { f = feedOf("3.2"); }, true},
      {"two-part version, three-part address", [](json& f) { f["version"] = "3.2"; }, false},
      {"largest numbers", [](json& f) { f = feedOf("4294967295.0.0"); }, true},
      {"2^32", [](json& f) { f = feedOf("4294967296.0.0"); }, false},
      {"leading zero", [](json& f) { f = feedOf("3.02.0"); }, false},
      {"one part", [](json& f) { f = feedOf("4"); }, false},
      {"four parts", [](json& f) { f = feedOf("3.2.0.1"); }, false},
      {"sign", [](json& f) { f = feedOf("+3.2.0"); }, false},
      {"letter", [](json& f) { f = feedOf("3.2.0b"); }, false},
      {"keys in other letter cases",
       [](json& f) {
         // Key matching has to go beyond ASCII letter case: "ſ" is the long s, which folds to "s",
         // so "ſize" must be taken as the size. The object also leaves out the notes, which are
         // optional.
         f = {{"SCHEMA", 1},
              {"Version", "3.2.0"},
              {"uRl", releasePackageAddress("3.2.0")},
              {"ſize", 4096},
              {"Sha256", std::string(64, 'a')}};
       },
       true},
      {"one extra key", [](json& f) { f["channel"] = "stable"; }, false},
      {"no notes", [](json& f) { f.erase("notes"); }, true},
      {"null notes", [](json& f) { f["notes"] = nullptr; }, true},
      {"no url", [](json& f) { f.erase("url"); }, false},
      {"url over http",
       [](json& f) {
         // Swaps the scheme and keeps host and path, so the refusal can't come from a wrong file
         // name or host.
         f["url"] = "http" + f["url"].get<std::string>().substr(std::string("https").size());
       },
       false},
      {"schema 2", [](json& f) { f["schema"] = 2; }, false},
      {"no schema", [](json& f) { f.erase("schema"); }, false},
      {"schema as text", [](json& f) { f["schema"] = "1"; }, false},
      {"schema as fraction", [](json& f) { f["schema"] = 1.0; }, false},
      {"version as number", [](json& f) { f["version"] = 3; }, false},
      {"notes of 2,048 bytes", [](json& f) { f["notes"] = std::string(2048, 'n'); }, true},
      {"notes of 2,049 bytes", [](json& f) { f["notes"] = std::string(2049, 'n'); }, false},
      {"notes of 1,024 Cyrillic letters", [](json& f) { f["notes"] = cyrillic(1024); }, true},
      {"notes of 1,025 Cyrillic letters", [](json& f) { f["notes"] = cyrillic(1025); }, false},
      {"sha256 in capitals", [](json& f) { f["sha256"] = std::string(64, 'F'); }, true},
      {"sha256 of 63 digits", [](json& f) { f["sha256"] = std::string(63, 'a'); }, false},
      {"sha256 of 65 digits", [](json& f) { f["sha256"] = std::string(65, 'a'); }, false},
      {"sha256 with a g", [](json& f) { f["sha256"] = std::string(63, 'a') + "g"; }, false},
      {"size 148", [](json& f) { f["size"] = 148; }, true},
      {"size 147", [](json& f) { f["size"] = 147; }, false},
      {"size 33,554,432", [](json& f) { f["size"] = 33'554'432; }, true},
      {"size 33,554,433", [](json& f) { f["size"] = 33'554'433; }, false},
      {"size negative", [](json& f) { f["size"] = -4096; }, false},
      {"size past 64 bits", [](json& f) { f["size"] = 18'446'744'073'709'551'615u; }, false},
      {"size as text", [](json& f) { f["size"] = "4096"; }, false},
      {"size as array", [](json& f) { f["size"] = json::array({4096}); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each row, so no edit leaks into the next one.
    json feed = feedOf("3.2.0");
    c.edit(feed);
    // The feed goes through its text form because the reader sees text. This keeps the difference
    // between 1 and 1.0, which the "schema as fraction" row needs.
    const auto found = readReleaseFeed(feed.dump());
    if (c.valid) {
      // A failed ASSERT leaves the whole test, so the rows after the first wrong verdict are not
      // run. The feed's text is printed to make that one row enough to work from.
      ASSERT_TRUE(found) << found.error().text << "\n" << feed.dump();
    } else {
      ASSERT_FALSE(found) << feed.dump();
      EXPECT_EQ(found.error().text, kBadMetadata);
    }
  }
}

// Looks at the body around the fields: its length, what stands before and after the object, and
// what happens when a key comes twice.
TEST(ReleaseFeed, OneObjectAndNothingButSpaceAfterIt) {
  const std::string object = feedOf("3.2.0").dump();
  std::string largest = object;
  // Fills a valid feed with trailing spaces up to the limit exactly. One space more is refused
  // although the JSON is unchanged, so the limit applies to the body as received and not to the
  // object in it.
  largest.resize(kReleaseFeedLimit, ' ');
  struct {
    const char* what;
    // A std::string and not a C string, since two of the bodies hold a NUL that must reach the
    // reader along with whatever follows it.
    std::string body;
    bool valid;
  } const cases[] = {
      {"white space around", " \r\n\t" + object + "\n \t\r\n", true},
      {"16,384 bytes", largest, true},
      {"16,385 bytes", largest + " ", false},
      {"empty", "", false},
      {"only space", "  ", false},
      {"a second object", object + object, false},
      {"a second value", object + " 1", false},
      {"text after it", object + " x", false},
      {"a NUL after it", object + '\0', false},
      {"a NUL and text after it", object + "\n" + '\0' + "x", false},
      {"a byte order mark", "\xEF\xBB\xBF" + object, false},
      {"in an array", "[" + object + "]", false},
      {"cut short", object.substr(0, object.size() - 1), false},
      {"null", "null", false},
      {"a nested object", R"({"schema": {"v": 1}})", false},
      {"a repeated key, the last one a newer version",
       R"({"version": "3.0.0", )" + object.substr(1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = readReleaseFeed(c.body);
    EXPECT_EQ(found.has_value(), c.valid) << (found ? "" : found.error().text);
    if (!found) {
      EXPECT_EQ(found.error().text, kBadMetadata);
    }
  }
  // The key read last wins, in whatever letter case it is written.
  const auto repeated =
      readReleaseFeed(object.substr(0, object.size() - 1) + R"(, "VERSION": "3.3.0"})");
  // The closing brace was cut off and a second version, 3.3.0, added behind the first. Refusal
  // proves that the later key won: had 3.2.0 been kept, it would have matched the address and the
  // feed would have passed.
  EXPECT_FALSE(repeated) << "the address names 3.2.0";
}

// A well-formed feed that offers nothing newer is a success and not an error. It gives back the
// running version with an empty feed, and "3.1" counts as equal to 3.1.0.
TEST(ReleaseFeed, OnlyANewerVersionIsARelease) {
  struct {
    const char* version;
    bool newer;
    updateVersion expected;
  } const cases[] = {
      {"3.2.0", true, {3, 2, 0}},   {"3.1.1", true, {3, 1, 1}},   {"3.2", true, {3, 2, 0}},
      {"10.0.0", true, {10, 0, 0}}, {"3.1.0", false, kRunning},   {"3.1", false, kRunning},
      {"3.0.9", false, kRunning},   {"2.99.99", false, kRunning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const json feed = feedOf(c.version);
    const auto found = parseReleaseFeed(feed.dump(), kRunning);
    ASSERT_TRUE(found) << found.error().text;
    EXPECT_EQ(found->version, c.expected);
    if (c.newer) {
      EXPECT_EQ(found->feed.Version, c.version);
      EXPECT_EQ(found->feed.URL, releasePackageAddress(c.version));
      EXPECT_EQ(found->feed.Size, 4096);
      EXPECT_EQ(found->feed.Notes, "Fixes.");
    } else {
      // The empty releaseFeed is the sign for "no newer release" that onlineState::knownRelease
      // and the task results use as well.
      EXPECT_EQ(found->feed, releaseFeed{});
    }
  }
  // The address keeps the label as it was written, 3.2 and not 3.2.0. Two spellings of one version
  // therefore have two addresses, and a feed must use the one that fits its own label.
  EXPECT_EQ(releasePackageAddress("3.2"), "https://" + std::string(build::releaseSiteHost) +
                                              "/downloads/KestroTray-3.2.kestroupdate");
  EXPECT_EQ(releaseFeedAddress(),
            "https://" + std::string(build::releaseSiteHost) + "/updates/windows.json");
}

TEST(ReleasePackage, Sha256Sum) {
  // Written-out digests pin the lower-case hex form. The comparison with a feed ignores letter
  // case, as the "hash in capitals" row below shows.
  EXPECT_EQ(sha256Sum(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Sum("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A package of version `inside` signed with `key`, and a feed that names it
// `label`.
struct signedRelease {
  std::string package;
  releaseFeed feed;
};
// `label` and `inside` may disagree on purpose. Size and hash are taken from the finished package,
// so such a release gets past those two checks and fails at the version: label 3.3.0 around a
// 3.2.0 package, for example.
signedRelease releaseOf(std::string_view label, updateVersion inside, const testing::testKey& key) {
  signedRelease out;
  out.package = testing::signPackage(inside, testing::imageOf(inside), key);
  // The package has to exist before this point, because its size and hash are measured here. The
  // values go in by position: schema, version, address, size, hash, notes.
  out.feed = {1,
              std::string(label),
              releasePackageAddress(label),
              static_cast<std::int64_t>(out.package.size()),
              sha256Sum(out.package),
              ""};
  return out;
}

// A mismatch of size or hash must be reported before the signature is judged. Signature and
// version failures share one text, so the expected error shows which stage refused the package,
// but not which of those two it was.
TEST(ReleasePackage, CheckedBySizeAndHashBeforeSignatureAndVersion) {
  const auto key = testing::newTestKey();
  const auto other = testing::newTestKey();
  // Verifies with the public key made for this test and with kRunning as the installed version. A
  // package signed with `other` is well formed but can't pass here.
  const verifyOperation verify = [&key](std::string_view bytes) {
    return verifyUpdateDirection(bytes, key.publicKey, false, kRunning);
  };
  const auto good = releaseOf("3.2.0", {3, 2, 0}, key);
  struct {
    const char* what;
    std::function<void(signedRelease&)> edit;
    std::string_view error;  // "" when it passes
  } const cases[] = {
      {"as published", [](signedRelease&) {}, ""},
      {"hash in capitals",
       [](signedRelease& r) {
         // The characters are hex digits, so none is negative when handed to toupper as a plain
         // char.
         for (char& c : r.feed.SHA256) c = static_cast<char>(std::toupper(c));
       },
       ""},
      {"two-part label of the same version",
       [&](signedRelease& r) {
         // The label is compared as a version and not as text: 3.2 in the feed fits 3.2.0 in the
         // package header.
         r = releaseOf("3.2", {3, 2, 0}, key);
       },
       ""},
      {"a byte more than its size", [](signedRelease& r) { r.package += '\0'; }, kMismatch},
      {"size of the feed off by one", [](signedRelease& r) { --r.feed.Size; }, kMismatch},
      {"right size, wrong hash", [](signedRelease& r) { r.feed.SHA256 = sha256Sum("x"); },
       kMismatch},
      {"another key's signature",
       [&](signedRelease& r) {
         // Building the whole release again makes size and hash fit the new package, which leaves
         // the signature as the one thing wrong.
         r = releaseOf("3.2.0", {3, 2, 0}, other);
       },
       kBadSignature},
      {"header version other than the feed's",
       [&](signedRelease& r) {
         r = releaseOf("3.3.0", {3, 2, 0}, key);
       },
       kBadSignature},
      // Both wrong: size and hash are looked at first.
      {"another key's signature and a wrong size",
       [&](signedRelease& r) {
         r = releaseOf("3.2.0", {3, 2, 0}, other);
         // With the size off by one as well, the expected text is the mismatch. If the signature
         // were looked at first, it would be the signature error.
         ++r.feed.Size;
       },
       kMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows work on a copy, so `good` stays intact for the next one.
    signedRelease r = good;
    c.edit(r);
    const auto checked = checkOnlinePackage(r.package, verify, r.feed);
    if (c.error.empty()) {
      EXPECT_TRUE(checked) << checked.error().text;
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().text, c.error);
    }
  }
}

// The feed is checked again before downloading, even if it did not come straight from the reader.
// Whatever is wrong with it, the answer is one error text and no request is sent.
TEST(ReleasePackage, DownloadOfAFeedThatNamesNoNewerPackageAsksNothing) {
  // A client that must never be called.
  struct refusingClient : httpClient {
    int calls = 0;
    // Counts the request and fails with a text of its own, so an error from the client can be told
    // from a refusal made before it was called.
    std::expected<httpResponse, error> send(const httpRequest&, const cancelHandle&) override {
      ++calls;
      return std::unexpected(error{"no network here"});
    }
  } client;
  releaseFeed good{1, "3.2.0", releasePackageAddress("3.2.0"), 4096, std::string(64, 'a'), ""};
  // Where a row changes the version, it changes the address along with it, so the version alone is
  // at fault. The fourth row does the reverse: 3.2 and 3.2.0 are the same version, but the address
  // has to follow the label's spelling.
  const std::function<void(releaseFeed&)> edits[] = {
      [](releaseFeed& f) { f = {}; },
      [](releaseFeed& f) { f.Version = "3.1.0", f.URL = releasePackageAddress("3.1.0"); },
      [](releaseFeed& f) { f.Version = "3.2.0.0", f.URL = releasePackageAddress("3.2.0.0"); },
      [](releaseFeed& f) { f.URL = releasePackageAddress("3.2"); },
      [](releaseFeed& f) { f.Size = 147; },
      [](releaseFeed& f) { f.Size = 33'554'433; },
  };
  for (const auto& edit : edits) {
    releaseFeed feed = good;
    edit(feed);
    const auto package = downloadOnlinePackage(client, {}, feed);
    ASSERT_FALSE(package) << feed.Version;
    EXPECT_EQ(package.error().text, "invalid release download") << feed.Version;
  }
  // The count stays 0 over all the refused feeds. The unedited feed then reaches the client once
  // and returns the client's own error, which shows that the refusals came from the edits and not
  // from the feed they started from.
  EXPECT_EQ(client.calls, 0);
  const auto asked = downloadOnlinePackage(client, {}, good);
  ASSERT_FALSE(asked);
  EXPECT_EQ(asked.error().text, "no network here");
  EXPECT_EQ(client.calls, 1);
}

// --- The policy --------------------------------------------------------------

TEST(OnlinePolicy, PredicatesAndLabels) {
  // Policies 0 to 3 are valid. 0 to 2 check by themselves, 1 and 2 also download, and 3 is valid
  // but does neither. Values past 3 must answer no to all three questions.
  struct {
    releasePolicy policy;
    bool valid, checks, downloads;
  } const cases[] = {
      {0, true, true, false},  {1, true, true, true},    {2, true, true, true},
      {3, true, false, false}, {4, false, false, false}, {255, false, false, false},
  };
  for (const auto& c : cases) {
    // The conversion makes the trace show a number even where the policy type is as small as a
    // character.
    SCOPED_TRACE(int{c.policy});
    EXPECT_EQ(valid(c.policy), c.valid);
    EXPECT_EQ(checks(c.policy), c.checks);
    EXPECT_EQ(downloads(c.policy), c.downloads);
  }
  // The texts stand in the order of the language numbers: 0 Russian, 1 Ukrainian, 2 English. The
  // tests below pass the same numbers.
  EXPECT_TRUE(
      testing::saysInEachLanguage([](int lang) { return std::string(onlinePolicyLabel(1, lang)); },
                                  {"Скачивать автоматически, установка вручную",
                                   "Завантажувати автоматично, встановлення вручну",
                                   "Download automatically; install manually"}));
  // An unknown policy gives an empty label and not that of a neighbour.
  EXPECT_EQ(onlinePolicyLabel(4, 2), "");
}

// The first row allows the installation, and the refusing rows differ from it in one condition, so
// each condition is shown to be enough to stop it.
TEST(OnlinePolicy, CanAutoApplyOnlyWhenEverythingAllows) {
  struct {
    const char* what;
    releasePolicy policy;
    bool waiting, visible, modal;
    // The due moment itself counts as due. kNoTime means that no time was set and must not be read
    // as long overdue.
    instant due;
    bool expected;
  } const cases[] = {
      {"all allow", 2, true, false, false, kNow - 1s, true},
      {"due this moment", 2, true, false, false, kNow, true},
      {"policy 1", 1, true, false, false, kNow - 1s, false},
      {"policy 0", 0, true, false, false, kNow - 1s, false},
      {"no package waiting untried", 2, false, false, false, kNow - 1s, false},
      {"widget shown", 2, true, true, false, kNow - 1s, false},
      {"menu or message box open", 2, true, false, true, kNow - 1s, false},
      {"not yet due", 2, true, false, false, kNow + 1s, false},
      {"never set", 2, true, false, false, kNoTime, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canAutoApply(c.policy, c.waiting, c.visible, c.modal, c.due, kNow), c.expected)
        << c.what;
  }
}

// Good enough for tests that look at state and not at package contents: size and hash are well
// formed but belong to no real package. Tests that verify a package take releaseOf instead.
releaseFeed knownRelease(std::string version = "3.2") {
  return {1, version, releasePackageAddress(version), 4096, std::string(64, 'a'), ""};
}

// A tick plans one of applying, checking and notifying; downloading comes along only with
// notifying. Applying goes before a due check, and a check goes before a notice. A running task or
// an open message box stops them all.
TEST(OnlinePolicy, TickDoesOneThingAtATime) {
  // The four values are apply, check, notify and download, in that order.
  const onlineTickPlan nothing{}, apply{true, false, false, false},
      check{false, true, false, false}, notify{false, false, true, false},
      notifyAndDownload{false, false, true, true};
  struct {
    const char* what;
    std::function<void(onlineState&)> edit;
    releasePolicy policy;
    bool visible, modal;
    onlineTickPlan expected;
  } const cases[] = {
      {"a check is due", [](onlineState&) {}, 0, false, false, check},
      {"a check is due under policy 3", [](onlineState&) {}, 3, false, false, nothing},
      {"a task runs", [](onlineState& s) { (void)s.download.begin(); }, 0, false, false, nothing},
      {"a message box is open", [](onlineState&) {}, 0, false, true, nothing},
      {"a package waits under policy 2",
       [](onlineState& s) {
         // The check is still due here as well, so the expected plan shows that installing a
         // waiting package goes first.
         s.knownRelease = knownRelease();
         s.downloadedPackage = "package";
       },
       2, false, false, apply},
      {"a package waits under policy 2, widget shown",
       [](onlineState& s) {
         // The same state with the widget shown: installing is held back, and the due check gets
         // its turn instead of the tick doing nothing.
         s.knownRelease = knownRelease();
         s.downloadedPackage = "package";
       },
       2, true, false, check},
      {"the package was tried",
       [](onlineState& s) {
         s.knownRelease = knownRelease();
         s.downloadedPackage = "package";
         // A package that was tried once is no longer installed by itself; the user gets a notice
         // instead. The check is moved an hour away because a due one would come first and hide
         // this.
         s.autoInstallTried = true;
         s.nextReleaseCheck = kNow + 1h;
       },
       2, false, false, notify},
      {"nothing due, nothing known", [](onlineState& s) { s.nextReleaseCheck = kNow + 1s; }, 1,
       false, false, nothing},
      {"a release known under policy 0",
       [](onlineState& s) {
         s.knownRelease = knownRelease();
         s.nextReleaseCheck = kNow + 1h;
       },
       0, false, false, notify},
      {"a release known under policy 1",
       [](onlineState& s) {
         s.knownRelease = knownRelease();
         s.nextReleaseCheck = kNow + 1h;
       },
       1, false, false, notifyAndDownload},
      {"a release known under policy 1, its download failed",
       [](onlineState& s) {
         s.knownRelease = knownRelease();
         s.nextReleaseCheck = kNow + 1h;
         // A failed download is not started again on each tick. The notice stays, and the flag is
         // cleared by the next check that succeeds.
         s.downloadFailed = true;
       },
       1, false, false, notify},
      {"a release known under policy 3",
       [](onlineState& s) {
         s.knownRelease = knownRelease();
         s.nextReleaseCheck = kNow + 1h;
       },
       3, false, false, nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    onlineState state;
    // Both the check and the automatic installation start out due. Rows move or block them in
    // their edit, which therefore has to run after these two lines.
    state.nextReleaseCheck = kNow;
    state.nextAutoInstall = kNow - 1s;
    c.edit(state);
    const onlineTickPlan plan = onlineTick(state, c.policy, c.visible, c.modal, kNow);
    EXPECT_EQ(plan.apply, c.expected.apply);
    EXPECT_EQ(plan.check, c.expected.check);
    EXPECT_EQ(plan.notify, c.expected.notify);
    EXPECT_EQ(plan.download, c.expected.download);
  }
}

// Tickets tie a result to the task that asked for it. A task can be abandoned while its work still
// runs elsewhere, and what that work delivers later must not change the state.
TEST(OnlinePolicy, ResultsAreTakenOnlyFromTheRegisteredTask) {
  onlineState state;
  const auto first = beginOnlineUpdate(state, true, false);
  ASSERT_TRUE(first);
  EXPECT_TRUE(onlineBusy(state));
  EXPECT_FALSE(beginOnlineUpdate(state, false, true)) << "one task at a time";

  onlineResult stale;
  // A ticket other than the registered one. Refusing it must also leave the running task
  // registered, or the real result would be dropped when it comes.
  stale.ticket = first->ticket - 1;
  EXPECT_FALSE(acceptOnlineUpdate(state, stale, kNow, 2).accepted);
  EXPECT_TRUE(onlineBusy(state));

  // Cancels the task's handle and frees the place at once, without waiting for the work to end. A
  // new task can then begin while the old one is still stopping.
  abandonOnlineTask(state);
  EXPECT_TRUE(first->cancel.cancelled());
  EXPECT_FALSE(onlineBusy(state));
  onlineResult late;
  late.ticket = first->ticket;
  late.feed = knownRelease();
  EXPECT_FALSE(acceptOnlineUpdate(state, late, kNow, 2).accepted);
  EXPECT_EQ(state.knownRelease, releaseFeed{});

  const auto second = beginOnlineUpdate(state, false, false);
  ASSERT_TRUE(second);
  // Tickets rise and are not handed out again after an abandoned task, so its late result can't
  // pass for the second one's.
  EXPECT_GT(second->ticket, first->ticket);
  EXPECT_FALSE(state.onlineInteractive);
  // The same result that was refused above is now taken with nothing but its ticket changed: the
  // ticket decides, not the contents.
  late.ticket = second->ticket;
  EXPECT_TRUE(acceptOnlineUpdate(state, late, kNow, 2).accepted);
  EXPECT_FALSE(onlineBusy(state));
  EXPECT_EQ(state.knownRelease, knownRelease());
  late.feed = {};
  // Accepting a result closes its task, so the same ticket works once. If this were taken, the
  // empty feed would wipe out the release just found.
  EXPECT_FALSE(acceptOnlineUpdate(state, late, kNow, 2).accepted) << "no task is registered";
  EXPECT_EQ(state.knownRelease, knownRelease());
}

// Dialogs answer tasks the user asked for; a background task ends in a notice or in silence. A
// download that was asked for and arrives goes straight on to applying and shows no dialog here.
TEST(OnlinePolicy, WhatAResultChanges) {
  const std::string failed =
      "Could not check for or download the update. Try again later. The installed version has "
      "not changed.";
  struct {
    const char* what;
    bool interactive, download, fails;
    // Empty stands for a result with an empty feed, that is, nothing newer found or a failure.
    std::string version;  // of the feed found or downloaded
    bool apply, notify;
    std::optional<onlineMessage> dialog;
    // A check that succeeds puts the next one 24 hours away, and any failure puts it one hour
    // away. A download that arrives leaves the time alone, hence the 5 minutes set up below.
    instant nextCheck;
  } const cases[] = {
      {"check finds a release", false, false, false, "3.2", false, true, {}, kNow + 24h},
      {"check finds a release, asked for", true, false, false, "3.2", false, false,
       onlineMessage{
           "Version 3.2 is available. Open Update and rollback to download and install it.", 0x40},
       kNow + 24h},
      {"check finds none", false, false, false, "", false, false, {}, kNow + 24h},
      {"check finds none, asked for", true, false, false, "", false, false,
       onlineMessage{"You have the latest version.", 0x40}, kNow + 24h},
      {"check fails", false, false, true, "", false, false, {}, kNow + 1h},
      {"check fails, asked for", true, false, true, "", false, false, onlineMessage{failed, 0x30},
       kNow + 1h},
      {"download arrives", false, true, false, "3.2", false, true, {}, kNow + 5min},
      {"download arrives, asked for", true, true, false, "3.2", true, false, {}, kNow + 5min},
      {"download fails", false, true, true, "3.2", false, false, {}, kNow + 1h},
      {"download fails, asked for", true, true, true, "3.2", false, false,
       onlineMessage{failed, 0x30}, kNow + 1h},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    onlineState state;
    state.knownRelease = knownRelease();
    // A value that no rule produces, so that "left unchanged" can be told from "set again".
    state.nextReleaseCheck = kNow + 5min;
    // Set before a check, which clears it when it succeeds.
    state.downloadFailed = !c.download;
    const auto job = beginOnlineUpdate(state, c.interactive, c.download);
    ASSERT_TRUE(job);
    // By position: ticket, feed, data, whether it was a download, error.
    onlineResult result{job->ticket, {}, "", c.download, std::nullopt};
    if (!c.version.empty()) result.feed = knownRelease(c.version);
    if (c.fails) {
      result.err = error{"HTTP 503"};
    } else if (c.download) {
      result.data = "package";
    }
    // The last argument is the language, here English to fit the dialog texts in the table.
    const onlineOutcome out = acceptOnlineUpdate(state, result, kNow, 2);
    EXPECT_TRUE(out.accepted);
    EXPECT_EQ(out.apply, c.apply);
    EXPECT_EQ(out.notify, c.notify);
    EXPECT_EQ(out.dialog, c.dialog);
    EXPECT_EQ(state.nextReleaseCheck, c.nextCheck);
    // Works in both directions: a successful check clears the flag that was set beforehand, and a
    // failed download sets one that was clear.
    EXPECT_EQ(state.downloadFailed, c.fails);
    EXPECT_FALSE(state.onlineInteractive);
    EXPECT_FALSE(onlineBusy(state));
    if (c.download && !c.fails) {
      EXPECT_EQ(state.downloadedPackage, "package");
      // A package that has arrived is installed no sooner than 30 seconds later, and only if
      // canAutoApply agrees by then. The other outcomes schedule nothing.
      EXPECT_EQ(state.nextAutoInstall, kNow + 30s);
    } else {
      EXPECT_EQ(state.nextAutoInstall, kNoTime);
    }
    // A finished check replaces the known release even when it found none, so a release that was
    // withdrawn is forgotten.
    if (!c.download && !c.fails) {
      EXPECT_EQ(state.knownRelease.Version, c.version);
    }
  }
}

// A package belongs to the exact feed it was downloaded for. Once a check brings a different one,
// both the package and the note that it was tried must go, or an old package would be offered
// under a new release.
TEST(OnlinePolicy, AnotherReleaseDropsThePackageAndTheTriedFlag) {
  onlineState state;
  state.knownRelease = knownRelease("3.2");
  state.downloadedPackage = "package";
  state.autoInstallTried = true;
  // Runs one whole background check that finds `found`. Accepting closes the task, so the helper
  // can be called again right away; a task left open would give it no job to take the ticket from.
  const auto check = [&](releaseFeed found) {
    const auto job = beginOnlineUpdate(state, false, false);
    EXPECT_TRUE(acceptOnlineUpdate(state, {job->ticket, found, "", false, {}}, kNow, 0).accepted);
  };
  check(knownRelease("3.2"));
  EXPECT_EQ(state.downloadedPackage, "package");
  EXPECT_TRUE(state.autoInstallTried);

  // Same version, address, size and hash; the notes alone differ. That is enough to drop the
  // package, because the feeds are compared as a whole.
  releaseFeed renotes = knownRelease("3.2");
  renotes.Notes = "Also fixes the tooltip.";
  check(renotes);
  EXPECT_EQ(state.knownRelease, renotes);
  EXPECT_EQ(state.downloadedPackage, "");
  EXPECT_FALSE(state.autoInstallTried);

  state.downloadedPackage = "package";
  // An empty feed counts as a different one too: with no release known, no package may be left
  // waiting.
  check({});
  EXPECT_EQ(state.knownRelease, releaseFeed{});
  EXPECT_EQ(state.downloadedPackage, "");
}

// Follows one state through a series of choices, so later lines build on earlier ones. Policy 2 is
// the one that needs the user's consent, and a refusal must leave everything as it was.
TEST(OnlinePolicy, ChoosingAPolicy) {
  onlineState state;
  state.knownRelease = knownRelease();
  state.downloadedPackage = "package";
  state.downloadFailed = true;
  state.autoInstallTried = true;
  // Far enough ahead to show whether a choice brings the next check forward.
  state.nextReleaseCheck = kNow + 24h;
  releasePolicy policy = 0;
  int asked = 0;
  bool answer = false;
  // Counts the questions and gives the current `answer`, which the test switches to yes further
  // down.
  const auto confirm = [&] {
    ++asked;
    return answer;
  };

  EXPECT_FALSE(setOnlinePolicy(state, policy, 0, kNow, confirm)) << "the current policy";
  EXPECT_FALSE(setOnlinePolicy(state, policy, 4, kNow, confirm));
  EXPECT_FALSE(setOnlinePolicy(state, policy, -1, kNow, confirm));
  EXPECT_FALSE(setOnlinePolicy(state, policy, 2, kNow, confirm)) << "declined";
  // Four attempts, one question: the current policy and the two out of range are turned away
  // before the user is asked.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(policy, 0);
  EXPECT_EQ(state.nextReleaseCheck, kNow + 24h);

  // A change abandons the running download; its late result is dropped.
  const auto download = beginOnlineUpdate(state, true, true);
  ASSERT_TRUE(download);
  answer = true;
  EXPECT_TRUE(setOnlinePolicy(state, policy, 2, kNow, confirm));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(policy, 2);
  EXPECT_TRUE(download->cancel.cancelled());
  EXPECT_FALSE(onlineBusy(state));
  // Choosing a policy starts afresh: an earlier failure or an earlier automatic try no longer
  // holds back what the new policy allows.
  EXPECT_FALSE(state.onlineInteractive || state.downloadFailed || state.autoInstallTried);
  EXPECT_EQ(state.nextReleaseCheck, kNow);
  // The package survives the change to policy 2, so its installation is scheduled, with the same
  // 30 seconds of delay as after a download.
  EXPECT_EQ(state.nextAutoInstall, kNow + 30s);
  EXPECT_EQ(state.downloadedPackage, "package");
  EXPECT_FALSE(
      acceptOnlineUpdate(state, {download->ticket, {}, "other", true, {}}, kNow, 0).accepted);
  // The widget is passed as shown and the installation is not due for another 30 seconds, so the
  // check is what remains to be done.
  EXPECT_TRUE(onlineTick(state, policy, true, false, kNow).check) << "a check follows";

  EXPECT_TRUE(setOnlinePolicy(state, policy, 1, kNow, confirm));
  EXPECT_EQ(asked, 2) << "only policy 2 asks";
  EXPECT_TRUE(setOnlinePolicy(state, policy, 3, kNow, confirm));
  // Policy 3 forgets the release and the package, unlike the change to policy 2, which kept the
  // package.
  EXPECT_EQ(state.knownRelease, releaseFeed{});
  EXPECT_EQ(state.downloadedPackage, "");
  EXPECT_FALSE(onlineTick(state, policy, false, false, kNow).check);
}

// The menu is built from state, policy and language. The command behind the install item is worked
// out separately by onlineInstallCommand, so the two have to agree on whether a package is
// waiting.
TEST(OnlinePolicy, UpdateMenu) {
  onlineState state;
  // The command numbers are 30 plus the policy, and the current policy carries the check mark.
  const std::vector<menuItem> policies = {
      {kItemPlain, 30, "Notify; download manually", {}},
      {kItemChecked, 31, "Download automatically; install manually", {}},
      {kItemPlain, 32, "Download and install automatically", {}},
      {kItemPlain, 33, "Check manually only", {}},
  };
  const std::vector<menuItem> idle = {
      {kItemPlain, 13, "Check for updates now", {}},
      {kItemPopup, 0, "Automatic updates", policies},
      {kItemSeparator, 0, "", {}},
  };
  EXPECT_EQ(onlineUpdateMenu(state, 1, 2), idle);
  EXPECT_EQ(onlineInstallCommand(state), onlineCommand::none);

  state.knownRelease = knownRelease("3.2");
  auto items = onlineUpdateMenu(state, 1, 2);
  // Stops here if the count is wrong, since the lines below index into the items.
  ASSERT_EQ(items.size(), 4u);
  // A known release adds this second item. Its number, 14, stays the same for downloading and for
  // installing; the label and onlineInstallCommand change once a package is there.
  EXPECT_EQ(items[1], (menuItem{kItemPlain, 14, "Download and install 3.2…", {}}));
  EXPECT_EQ(onlineInstallCommand(state), onlineCommand::download);

  state.downloadedPackage = "package";
  (void)beginOnlineUpdate(state, false, false);
  items = onlineUpdateMenu(state, 3, 0);
  ASSERT_EQ(items.size(), 4u);
  // While a task runs, both commands are grayed but stay in their places. The graying belongs to
  // the menu: onlineInstallCommand still answers `apply` below.
  EXPECT_EQ(items[0], (menuItem{kItemGrayed, 13, "Проверка или загрузка…", {}}));
  EXPECT_EQ(items[1], (menuItem{kItemGrayed, 14, "Установить 3.2…", {}}));
  EXPECT_EQ(items[2].text, "Автообновления");
  EXPECT_EQ(items[2].submenu[3], (menuItem{kItemChecked, 33, "Только ручная проверка", {}}));
  EXPECT_EQ(onlineInstallCommand(state), onlineCommand::apply);
}

TEST(OnlinePolicy, BalloonOncePerVersion) {
  onlineState state;
  EXPECT_FALSE(onlineNotice(state, true, "", 1)) << "no release known";
  state.knownRelease = knownRelease("3.2");
  EXPECT_FALSE(onlineNotice(state, false, "", 1)) << "no tray icon";
  EXPECT_FALSE(onlineNotice(state, true, "3.2", 1)) << "already announced";
  EXPECT_EQ(
      onlineNotice(state, true, "3.1.9", 1),
      (onlineBalloon{"Доступне оновлення «Кестро»", "Версія 3.2. Відкрий «Оновлення й відкат»."}));
}

// --- Installing --------------------------------------------------------------

TEST(OnlineInstall, FailedCheckThrowsThePackageAway) {
  const auto key = testing::newTestKey();
  // This test needs a real signature check, because checkBeforeInstall judges the package bytes
  // again and does not rely on the check made after the download.
  const verifyOperation verify = [&key](std::string_view bytes) {
    return verifyUpdateDirection(bytes, key.publicKey, false, kRunning);
  };
  const auto good = releaseOf("3.2", {3, 2, 0}, key);
  onlineState state;
  state.knownRelease = good.feed;
  state.downloadedPackage = good.package;
  state.nextReleaseCheck = kNow + 24h;
  EXPECT_TRUE(applyReady(state));
  EXPECT_TRUE(checkBeforeInstall(state, verify, kNow));
  EXPECT_EQ(state.downloadedPackage, good.package);

  // Flips one bit in the last byte, which belongs to the signature. The size still fits but the
  // hash does not, as for a package damaged while it was waiting.
  state.downloadedPackage.back() ^= 1;
  EXPECT_FALSE(checkBeforeInstall(state, verify, kNow));
  EXPECT_EQ(state.downloadedPackage, "");
  EXPECT_TRUE(state.downloadFailed);
  // The next check is brought forward from 24 hours to one, so a fresh copy can be fetched soon
  // without trying again at once.
  EXPECT_EQ(state.nextReleaseCheck, kNow + 1h);
  EXPECT_FALSE(applyReady(state));

  launchFailed(state, kNow);
  // When the installer can't be started, the automatic try is put off by an hour.
  EXPECT_EQ(state.nextAutoInstall, kNow + 1h);
}

// Gives prepareAutomaticInstall steps that note their calls in order and work in a temporary
// folder. Folders and files are really created, because a marker left on disk is what a later run
// looks for. `safe_` and `backedUp_` make their step fail.
class automaticInstallTest : public ::testing::Test {
 protected:
  automaticInstallTest() {
    state_.knownRelease = knownRelease("3.2");
    state_.downloadedPackage = "package";
    steps_.createFolder = [this](const filePath& given) {
      const fs::path p = testing::fsPath(given);
      // Notes the last part of the path only, as the temporary folder's own name differs between
      // runs.
      calls_.push_back("create " + p.filename().string());
      std::error_code failed;
      fs::create_directories(p, failed);
      return !failed;
    };
    steps_.safeFolder = [this](const filePath& given) {
      const fs::path p = testing::fsPath(given);
      calls_.push_back("safe " + p.filename().string());
      return safe_;
    };
    steps_.saveRollbackSettings = [this] {
      calls_.push_back("backup");
      return backedUp_;
    };
    steps_.writeFile = [this](const filePath& given, std::string_view bytes) {
      const fs::path p = testing::fsPath(given);
      calls_.push_back("write " + p.filename().string());
      testing::writeFile(p, std::string(bytes));
      return true;
    };
  }
  bool prepare() { return prepareAutomaticInstall(state_, dir_.path(), kNow, steps_); }
  // The name has three parts although the release is labelled 3.2, so both spellings lead to one
  // marker.
  fs::path marker() const { return dir_.path() / "automatic-updates" / "3.2.0.attempt"; }

  testing::tempDir dir_;
  onlineState state_;
  automaticInstallSteps steps_;
  std::vector<std::string> calls_;
  bool safe_ = true, backedUp_ = true;
};

// The order counts: the folder is made and checked before anything is put in it, and the marker
// comes after the backup, so a failed backup does not use up the version's one try.
TEST_F(automaticInstallTest, BacksUpThenMarksTheVersionOnce) {
  ASSERT_TRUE(prepare());
  EXPECT_TRUE(state_.autoInstallTried);
  EXPECT_EQ(calls_, (std::vector<std::string>{"create automatic-updates", "safe automatic-updates",
                                              "backup", "write 3.2.0.attempt"}));
  // The marker holds the time of the try in UTC, which is kNow.
  EXPECT_EQ(testing::readFile(marker()), "2026-03-29T01:30:00Z\n");

  // Never a second automatic try of a version, even after a restart.
  calls_.clear();
  // A new state stands for the restarted program: its flag is lost and the marker file is all that
  // remains. The label is now 3.2.0 instead of 3.2 and must still find the same marker.
  onlineState restarted;
  restarted.knownRelease = knownRelease("3.2.0");
  EXPECT_FALSE(prepareAutomaticInstall(restarted, dir_.path(), kNow, steps_));
  // Finding the marker sets the flag again, so the following ticks give a notice and do not come
  // back here.
  EXPECT_TRUE(restarted.autoInstallTried);
  // The calls end after the folder check: with a marker present, no second backup is made and the
  // marker is not rewritten.
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"create automatic-updates", "safe automatic-updates"}));
}

// The cases run one after another on one state and one folder. The list of calls is cleared
// between them, so its last entry names the step that ended the try.
TEST_F(automaticInstallTest, AnyFailingStepEndsItSilently) {
  backedUp_ = false;
  EXPECT_FALSE(prepare());
  EXPECT_EQ(calls_.back(), "backup") << "nothing written without a backup";
  EXPECT_FALSE(fs::exists(marker()));

  calls_.clear();
  safe_ = false;
  EXPECT_FALSE(prepare());
  EXPECT_EQ(calls_.back(), "safe automatic-updates");

  // A marker that cannot be looked at counts as present: here a folder of its name.
  calls_.clear();
  // Both switches are back to success, which leaves the marker as the one thing that can stop the
  // try.
  safe_ = backedUp_ = true;
  fs::create_directories(marker());
  EXPECT_FALSE(prepare());
  EXPECT_EQ(calls_.back(), "safe automatic-updates");

  calls_.clear();
  state_.knownRelease = knownRelease("3.2.0.1");
  EXPECT_FALSE(prepare());
  // A label with no marker name and an empty data folder both end the try before the first step,
  // as the empty list of calls shows.
  EXPECT_FALSE(prepareAutomaticInstall(state_, {}, kNow, steps_));
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(state_.autoInstallTried);
}

// Names are made from the parsed version: 3.2 becomes 3.2.0, and a label that does not parse gives
// an empty name. Text such as "../" therefore never becomes part of a path.
TEST(OnlineInstall, MarkerNames) {
  EXPECT_EQ(attemptMarkerName("3.2"), "3.2.0.attempt");
  EXPECT_EQ(attemptMarkerName("3.2.1"), "3.2.1.attempt");
  EXPECT_EQ(attemptMarkerName("3.02.1"), "");
  EXPECT_EQ(attemptMarkerName("../3.2"), "");
}

TEST(OnlineInstall, Messages) {
  EXPECT_EQ(onlineInstallQuestion("3.2", 0),
            (onlineMessage{"Установить версию 3.2 и перезапустить «Кестро»? Настройки сохранятся.",
                           0x124}));
  EXPECT_EQ(onlineLaunchFailedMessage("access denied", 2),
            (onlineMessage{"Could not start installation: access denied", 0x30}));
  EXPECT_EQ(onlineSignatureFailedMessage(1),
            (onlineMessage{"Не вдалося перевірити підпис.", 0x30}));
  // The same flags as the installation question above. Of the text only the beginning is compared,
  // so the rest can be reworded freely.
  EXPECT_EQ(onlineAutoInstallQuestion(2).flags, 0x124u);
  EXPECT_TRUE(onlineAutoInstallQuestion(2).text.starts_with("Enable automatic installation?"));
}

#ifdef KESTRO_STANDIN_TESTS

// --- Against the stand-in release site ----------------------------------------

// The real client with the server's announced length hidden, as when a body
// comes in chunks: its size can then only be judged after reading.
class unannouncedClient : public httpClient {
 public:
  std::expected<httpResponse, error> send(const httpRequest& request,
                                          const cancelHandle& cancel) override {
    auto response = client_.send(request, cancel);
    if (response) {
      // Header names ignore letter case in HTTP, so the comparison has to as well. Errors from the
      // real client pass through untouched.
      std::erase_if(response->headers, [](const auto& header) {
        return equalsIgnoringAsciiCase(header.first, "Content-Length");
      });
    }
    return response;
  }

 private:
  curlClient client_;
};

class releaseSiteTest : public testing::standinTest {
 protected:
  static void SetUpTestSuite() { startStandin(build::releaseSiteHost); }
  void TearDown() override {
    // A stand-in taken over from elsewhere outlives us: leave it as we found it.
    EXPECT_TRUE(standin_->clearRelease());
    standinTest::TearDown();
  }

  // The site serves `order` (tools/standin/releases.hpp) made from an image
  // that carries the release marker of `inside`.
  void serve(json order, updateVersion inside = {3, 2, 0}) {
    const fs::path image = dir_.path() / (inside.text() + ".exe");
    testing::writeFile(image, testing::imageOf(inside));
    // The order names the image by its path, so the file has to be written first; it lies in the
    // test's temporary folder.
    order["image"] = image.string();
    // A failed ASSERT here leaves this helper but not the test that called it, which then goes on
    // with whatever the site served before.
    ASSERT_TRUE(standin_->setRelease(order.dump()));
  }
  static std::int64_t packageSize(updateVersion inside) {
    // The package wraps the image in 20 bytes of magic and version before it and a 64-byte Ed25519
    // signature after it.
    return static_cast<std::int64_t>(testing::imageOf(inside).size()) + 20 + 64;
  }

  testing::tempDir dir_;
  curlClient client_;
};

TEST_F(releaseSiteTest, ACheckFindsTheServedReleaseAndItsDownloadIsVerified) {
  // A job holds ticket, feed, whether to download, and cancel handle, in that order. A check needs
  // no feed, while a download takes the one a check found.
  const auto none = runOnlineJob(client_, {7, {}, false, {}});
  EXPECT_EQ(none.ticket, 7u);
  ASSERT_FALSE(none.err) << none.err->text;
  EXPECT_EQ(none.feed, releaseFeed{}) << "the site starts with the running version";

  // A two-part label, the image stamped with the package's own version.
  serve({{"version", "3.2"}, {"stamp", true}}, {3, 1, 0});
  const auto found = runOnlineJob(client_, {8, {}, false, {}});
  ASSERT_FALSE(found.err) << found.err->text;
  EXPECT_EQ(found.feed.Version, "3.2");
  EXPECT_EQ(found.feed.URL, releasePackageAddress("3.2"));

  const auto downloaded = runOnlineJob(client_, {9, found.feed, true, {}});
  ASSERT_FALSE(downloaded.err) << downloaded.err->text;
  EXPECT_TRUE(downloaded.downloading);
  EXPECT_EQ(downloaded.feed, found.feed);
  // The job has compared the hash already; doing it here again shows that the bytes handed back
  // are those that were checked.
  EXPECT_EQ(sha256Sum(downloaded.data), found.feed.SHA256);
  const auto verified = verifyRelease(downloaded.data);
  ASSERT_TRUE(verified) << verified.error().text;
  // The feed said 3.2 and the image was made as 3.1.0, yet the verified version is 3.2.0: the site
  // stamped the image with the package's version before signing.
  EXPECT_EQ(verified->version, (updateVersion{3, 2, 0}));

  cancelHandle cancelled;
  // Cancelled before the request begins. The error keeps its own kind, so giving up can be told
  // from a failed connection.
  cancelled.cancel();
  const auto abandoned = fetchOnlineRelease(client_, cancelled);
  ASSERT_FALSE(abandoned);
  EXPECT_EQ(abandoned.error().kind, errorKind::cancelled);
}

// Answers that must not be taken as a feed, even where the HTTP exchange itself works. Redirects
// and compressed bodies are refused outright instead of being followed or unpacked.
TEST_F(releaseSiteTest, RefusedFeeds) {
  const std::string path = "/updates/windows.json";
  constexpr std::string_view kUnexpected = "unexpected release response";
  unannouncedClient unannounced;
  struct {
    const char* what;
    json scenario;  // for the feed's path; null: the release order below
    json order;
    // False selects the client that hides the length. The same 16,385 bytes are then refused after
    // reading instead of from the headers, and with a different text.
    bool announced;
    std::string_view error;
  } const cases[] = {
      {"304", {{"status", 304}}, nullptr, true, kUnexpected},
      {"a redirect",
       {{"redirect", "/_standin/fault?path=/updates/windows.json"}},
       nullptr,
       true,
       kUnexpected},
      {"gzip", {{"gzip", true}}, nullptr, true, kUnexpected},
      {"16,385 bytes announced", {{"bodyBytes", 16385}}, nullptr, true, kUnexpected},
      {"16,385 bytes read", {{"bodyBytes", 16385}}, nullptr, false, "invalid release file size"},
      {"an empty body", {{"body", ""}}, nullptr, true, kBadMetadata},
      {"one extra key",
       nullptr,
       {{"version", "3.2.0"}, {"extra", {{"channel", "beta"}}}},
       true,
       kBadMetadata},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A row either breaks the answer for the feed's path or serves a faulty release; the null
    // order tells which.
    if (c.order.is_null()) {
      fault(path, c.scenario);
    } else {
      serve(c.order);
    }
    const auto feed =
        c.announced ? fetchOnlineRelease(client_, {}) : fetchOnlineRelease(unannounced, {});
    ASSERT_FALSE(feed) << feed->Version;
    EXPECT_EQ(feed.error().text, c.error);
    // A fault stays in force until it is cleared and would otherwise spoil the next row.
    ASSERT_TRUE(standin_->clearScenario(path));
  }
}

TEST_F(releaseSiteTest, RefusedPackages) {
  // The true size, from which the rows make the feed wrong by one byte. With size - 1 in the feed,
  // the package is one byte longer than promised.
  const std::int64_t size = packageSize({3, 2, 0});
  const std::string path = "/downloads/KestroTray-3.2.0.kestroupdate";
  constexpr std::string_view kUnexpected = "unexpected release response";
  unannouncedClient unannounced;
  struct {
    const char* what;
    json order;
    json scenario;  // for the package's path
    bool announced;
    std::string_view error;
  } const cases[] = {
      {"one byte longer than its size, announced",
       {{"size", size - 1}},
       nullptr,
       true,
       kUnexpected},
      {"one byte longer than its size, read",
       {{"size", size - 1}},
       nullptr,
       false,
       "invalid release file size"},
      {"one byte shorter than its size", {{"size", size + 1}}, nullptr, true, kUnexpected},
      {"a wrong hash", {{"sha256", std::string(64, '0')}}, nullptr, true, kMismatch},
      {"another key's signature", {{"otherKey", true}}, nullptr, true, kBadSignature},
      {"a redirect", json::object(), {{"redirect", path}}, true, kUnexpected},
      {"gzip", json::object(), {{"gzip", true}}, true, kUnexpected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows are const, so the version is added to a copy.
    json order = c.order;
    order["version"] = "3.2.0";
    serve(order);
    if (!c.scenario.is_null()) fault(path, c.scenario);
    // The feed is fetched with the plain client in every row and has to be accepted, since the
    // fault is in the package. The client that hides the length is used for the download alone.
    const auto feed = fetchOnlineRelease(client_, {});
    ASSERT_TRUE(feed) << feed.error().text;
    const auto package = c.announced ? downloadOnlinePackage(client_, {}, *feed)
                                     : downloadOnlinePackage(unannounced, {}, *feed);
    ASSERT_FALSE(package) << package->size() << " bytes taken";
    EXPECT_EQ(package.error().text, c.error);
    ASSERT_TRUE(standin_->clearScenario(path));
  }

  // Signed as 3.3.0 and carrying that marker, but announced as 3.2.0.
  serve({{"version", "3.2.0"}, {"packageVersion", "3.3.0"}}, {3, 3, 0});
  const auto feed = fetchOnlineRelease(client_, {});
  ASSERT_TRUE(feed) << feed.error().text;
  const auto package = downloadOnlinePackage(client_, {}, *feed);
  ASSERT_FALSE(package);
  // Size and hash fit what the site announced, and the package is a consistent 3.3.0. What refuses
  // it is the comparison with the feed's 3.2.0, although the package is newer than the installed
  // version too.
  EXPECT_EQ(package.error().text, kBadSignature);
}

#endif  // KESTRO_STANDIN_TESTS

}  // namespace
}  // namespace kestro
