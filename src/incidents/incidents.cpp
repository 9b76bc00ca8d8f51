/*
 * Fetches a region's page, takes outage notices out of the JSON embedded in it, and keeps the last
 * good set in a cache file. A refresh runs from beginIncidentRefresh through runIncidentJob to
 * acceptIncidents, which share an incidentState and match up by ticket. Text and links from the
 * page are cleaned and checked before they enter a record, and again when the cache is read back.
 * The view functions at the end judge a record by its age and by whether the last download failed.
 */
#include "incidents.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>

#include "build_config.hpp"
#include "bytes.hpp"
#include "json.hpp"
#include "kyiv_zone.hpp"
#include "settings.hpp"
#include "storage.hpp"
#include "text.hpp"

#include <pcre2.h>

namespace kestro {

namespace {

using namespace std::chrono_literals;

// --- Patterns ------------------------------------------------------------------

// Compiled in UTF-8 mode without PCRE2_UCP: \p{L} and caseless matching still
// follow Unicode, while \b stays an ASCII word boundary. PCRE2's \s also takes
// VT, so white space is written out as [\t\n\f\r ] and its complement.
// $ matches only at the very end (never before a final line feed), and with
// line feed as the only newline "." takes carriage returns too.
constexpr std::string_view scriptTagPattern = R"((?i)<script\b[^>]{0,360}>)";
// White space must stand before the name, so "x-type" does not count as "type". The value holds 1
// to 64 characters and neither kind of quote.
constexpr std::string_view pageAttrPattern =
    R"((?i)[\t\n\f\r ](data-page|type)[\t\n\f\r ]*=[\t\n\f\r ]*["']([^"']{1,64})["'])";
constexpr std::string_view regionSlugPattern = R"(^[a-z0-9-]{2,55}$)";
constexpr std::string_view channelNamePattern = R"(^[A-Za-z0-9_]{3,65}$)";
constexpr std::string_view channelPostPattern = R"(^/[A-Za-z0-9_]{3,65}/[0-9]{1,12}$)";
// The outer group opens in the first literal and closes in the last, so the rule that no letter
// may stand in front holds for all four alternatives. That is why "СГАВ" is listed beside "ГАВ".
// The last alternative also needs a non-letter or the end after it, which keeps out longer words
// such as "гавань".
constexpr std::string_view emergencyPattern =
    R"((?i)(?:^|[^\p{L}])(?:ремонтн[іи][\t\n\f\r ]+робот)"
    R"(|(?:пошкоджен|несправност).{0,55}(?:мереж|ліні))"
    R"(|(?:аварійн|екстрен)[^\t\n\f\r ]*[\t\n\f\r ]+(?:відключ|вимкнен))"
    R"(|(?:ГАВ|СГАВ)(?:$|[^\p{L}])))";

// Byte offsets into the searched text; `end` lies one past the last byte.
struct span {
  std::size_t start = 0;
  std::size_t end = 0;
};

// One compiled pattern, shared read-only by every thread that matches with it.
class regex {
 public:
  explicit regex(std::string_view pattern) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (context) pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    int code = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2_MATCH_INVALID_UTF lets a page with broken UTF-8 still be searched: the bad bytes match
    // nothing, where plain UTF mode would fail the whole search.
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY, &code,
                          &offset, context);
    // The context is needed only while compiling, and freeing a null one does nothing.
    pcre2_compile_context_free(context);
    // The patterns are fixed text: one that does not compile is a fault of
    // this file, which the first test run shows.
    if (!code_) std::abort();
    // Without JIT support (or memory for it) the interpreter gives the same
    // matches, only slower.
    (void)pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
  }
  ~regex() { pcre2_code_free(code_); }
  // The object owns the compiled code, so a copy would free it twice.
  regex(const regex&) = delete;
  regex& operator=(const regex&) = delete;

  // Match state for one thread's searches with this pattern.
  class matches {
   public:
    // The data is sized for this pattern's groups, so it should be used with the regex it was made
    // from.
    explicit matches(const regex& r)
        : data_(pcre2_match_data_create_from_pattern(r.code_, nullptr)) {
      if (!data_) std::abort();
    }
    ~matches() { pcre2_match_data_free(data_); }
    matches(const matches&) = delete;
    matches& operator=(const matches&) = delete;

    // The whole match (0) or a group of the last successful find.
    span group(std::uint32_t index) const {
      // Offsets are stored in pairs: group 2 has its start at index 4 and its end at 5. The groups
      // read in this file take part in every match of their pattern, so neither offset is unset.
      const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
      const std::size_t at = std::size_t{2} * index;
      return {ovector[at], ovector[at + 1]};
    }

   private:
    friend class regex;
    pcre2_match_data* data_;
  };

  // The first match in `subject` at or after byte `from`.
  bool find(std::string_view subject, std::size_t from, matches& m) const {
    // The whole text is passed along with the starting offset, so the offsets found count from its
    // beginning and "^" does not match at `from`. No match and a matching error both come back
    // negative and read as false.
    return pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, 0,
                       m.data_, nullptr) > 0;
  }
  bool search(std::string_view subject) const {
    matches m(*this);
    return find(subject, 0, m);
  }

 private:
  pcre2_code* code_ = nullptr;
};

// This getter and those below compile their pattern on first use. The language makes that
// initialisation happen once even when several threads arrive together.
const regex& scriptTags() {
  static const regex compiled(scriptTagPattern);
  return compiled;
}
const regex& pageAttrs() {
  static const regex compiled(pageAttrPattern);
  return compiled;
}
const regex& regionSlugs() {
  static const regex compiled(regionSlugPattern);
  return compiled;
}
const regex& channelNames() {
  static const regex compiled(channelNamePattern);
  return compiled;
}
const regex& channelPosts() {
  static const regex compiled(channelPostPattern);
  return compiled;
}
const regex& emergencyWords() {
  static const regex compiled(emergencyPattern);
  return compiled;
}

std::string asciiLowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

// --- UTF-8 ---------------------------------------------------------------------

constexpr char32_t kReplacement = 0xFFFD;

// Controls and the bidirectional embeddings, overrides and isolates, which
// could reorder or hide what a report says.
bool isCleanedAway(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// --- Times in the page and the cache ------------------------------------------

// What zero times are written as, and read back as zero.
constexpr std::string_view kZeroTime = "0001-01-01T00:00:00Z";

// An RFC 3339 text as an instant. A well-formed time outside the range an
// instant holds reads as no time when it lies before it (services write
// year 1 for "none") and as the latest instant after it.
std::optional<instant> readTime(std::string_view text) {
  if (const auto parsed = parseRfc3339(text)) return parsed->at;
  // Reached when the text is malformed or out of range. "0001-01-01T00:00:00Z" is tried again as
  // "2001-01-01T00:00:00Z", which parses, so it means no time. "9999-13-01T00:00:00Z" fails again
  // because of its month and is refused.
  const auto year = text.size() >= 4 ? readDecimal<int>(text.substr(0, 4)) : std::nullopt;
  if (!year) return std::nullopt;
  // The same text in a year of the range with the same leap rule tells a
  // malformed text from one that is only too far away.
  const bool leap = *year % 4 == 0 && (*year % 100 != 0 || *year % 400 == 0);
  std::string moved(text);
  moved.replace(0, 4, leap ? "2000" : "2001");
  if (!parseRfc3339(moved)) return std::nullopt;
  // An instant spans roughly the years 1677 to 2262, so any year within it would do to tell the
  // two sides apart.
  return *year < 1970 ? kNoTime : kLatest;
}

std::string writeTime(instant t) {
  // Unset times get a fixed text that readTime turns back into kNoTime.
  if (isZero(t)) return std::string(kZeroTime);
  // The fraction is written too, so a moment comes back from the cache to the nanosecond.
  const auto offset = machineOffset(t);
  return formatRfc3339(t, offset, offset == std::chrono::seconds::zero(), true);
}

// --- The page's JSON -------------------------------------------------------------

constexpr std::size_t kMaxEmergencies = 100;
constexpr std::size_t kMaxNews = 30;

struct pageRegion {
  std::string Slug, Path, Operator, Telegram, URL, LookupURL;
};
struct pageEmergency {
  std::vector<std::string> Regions;
  std::string Text, URL;
  instant At = kNoTime;
  bool Active = false;
};
struct pageNews {
  std::string Kind, Region, Headline, Excerpt, URL;
  instant PostedAt = kNoTime;
};
struct pageNational {
  instant FetchedAt = kNoTime;
  // Optional so that a list the page lacks differs from an empty one: parseIncidents refuses the
  // page in the first case and reports no emergencies in the second.
  std::optional<std::vector<pageEmergency>> Emergencies;
};
struct pageProps {
  pageRegion Region;
  std::optional<pageNational> National;
  std::vector<pageNews> News;
};
// Only the first entries of the lists are kept; the rest are checked and
// dropped.
struct incidentPage {
  std::optional<pageProps> Props;
};

constexpr jsonKey kRegionKeys[] = {
    jsonField<&pageRegion::Slug>("Slug"),         jsonField<&pageRegion::Path>("Path"),
    jsonField<&pageRegion::Operator>("Operator"), jsonField<&pageRegion::Telegram>("Telegram"),
    jsonField<&pageRegion::URL>("URL"),           jsonField<&pageRegion::LookupURL>("LookupURL"),
};
// Times go through readTime, so an entry dated year 1 decodes as having no time. The
// candidateKeeper then drops that entry alone instead of the page failing.
constexpr jsonKey kEmergencyKeys[] = {
    jsonField<&pageEmergency::Regions>("Regions"),
    jsonField<&pageEmergency::Text>("Text"),
    jsonField<&pageEmergency::URL>("URL"),
    jsonTimeField<&pageEmergency::At, readTime>("At"),
    jsonField<&pageEmergency::Active>("Active"),
};
constexpr jsonKey kNewsKeys[] = {
    jsonField<&pageNews::Kind>("Kind"),
    jsonField<&pageNews::Region>("Region"),
    jsonField<&pageNews::Headline>("Headline"),
    jsonField<&pageNews::Excerpt>("Excerpt"),
    jsonField<&pageNews::URL>("URL"),
    jsonTimeField<&pageNews::PostedAt, readTime>("PostedAt"),
};
constexpr jsonKey kNationalKeys[] = {
    jsonTimeField<&pageNational::FetchedAt, readTime>("FetchedAt"),
    jsonField<&pageNational::Emergencies, kEmergencyKeys, kMaxEmergencies>("Emergencies"),
};
constexpr jsonKey kPropsKeys[] = {
    jsonField<&pageProps::Region, kRegionKeys>("Region"),
    jsonField<&pageProps::National, kNationalKeys>("National"),
    jsonField<&pageProps::News, kNewsKeys, kMaxNews>("News"),
};
constexpr jsonKey kPageKeys[] = {jsonField<&incidentPage::Props, kPropsKeys>("Props")};

std::expected<incidentPage, error> decodePage(std::string_view json) {
  incidentPage page;
  if (auto read = readJson<kPageKeys>(json, page); !read) return std::unexpected(read.error());
  return page;
}

// --- Addresses ---------------------------------------------------------------------

// Every "%" begins two hex digits.
bool escapesValid(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // Both digits must lie within the text: in "%4" the index i + 2 equals the size and the escape
    // is refused.
    if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
    i += 2;
  }
  return true;
}

// The text must have passed escapesValid, since the two characters after "%" are read without a
// check. "%41" gives 4 * 16 + 1 = 65, the letter A.
std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Bytes that may not stand in an address as they are: percent-encoded,
// existing escapes kept.
std::string escapeUnsafe(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  constexpr std::string_view kUnsafe = " \"<>\\^`{|}";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, because a plain char may be negative and would then index kHex out of bounds. The
    // byte 0xD0 becomes "%D0": 13 picks "D" and 0 picks "0".
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || kUnsafe.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

bool hostNameValid(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    // An IPv6 literal; a zone or anything after the bracket is refused.
    if (host.size() < 3 || host.back() != ']') return false;
    return std::ranges::all_of(host.substr(1, host.size() - 2),
                               [](char c) { return isHexDigit(c) || c == ':' || c == '.'; });
  }
  // "%" is absent, so a host written with escapes is refused instead of being decoded.
  constexpr std::string_view kAllowed = "-._~!$&'()*+,;=";
  return std::ranges::all_of(host, [&](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || isAsciiDigit(c) || (asciiLower(c) >= 'a' && asciiLower(c) <= 'z') ||
           kAllowed.find(c) != std::string_view::npos;
  });
}

bool hostsEqual(std::string_view a, std::string_view b) {
  return equalsIgnoringAsciiCase(a, b);
}

}  // namespace

// --- The region page --------------------------------------------------------------

std::optional<std::string_view> incidentJSON(std::string_view page) {
  // Takes the first script tag whose data-page is "app" and whose type is "application/json", in
  // any letter case. The result is a view into `page` and is valid only as long as that text is.
  const regex& tags = scriptTags();
  const regex& attrs = pageAttrs();
  regex::matches tag(tags);
  regex::matches attr(attrs);
  std::size_t from = 0;
  while (from <= page.size() && tags.find(page, from, tag)) {
    const span whole = tag.group(0);
    const std::string_view text = page.substr(whole.start, whole.end - whole.start);
    // A later attribute of the same name replaces an earlier one.
    std::string dataPage;
    std::string type;
    for (std::size_t at = 0; at <= text.size() && attrs.find(text, at, attr);) {
      const span name = attr.group(1);
      const span value = attr.group(2);
      const std::string lowered = asciiLowered(text.substr(name.start, name.end - name.start));
      (lowered == "type" ? type : dataPage) =
          asciiLowered(text.substr(value.start, value.end - value.start));
      // A match ends with the closing quote, so the white space the next attribute needs in front
      // of it is still ahead. The maximum guarantees that the loop moves on.
      at = std::max(attr.group(0).end, at + 1);
    }
    if (dataPage == "app" && type == "application/json") {
      const auto close = page.find("</script>", whole.end);
      // A data tag that is never closed, or whose content is over the limit, ends the search;
      // later tags are not tried.
      if (close == std::string_view::npos || close - whole.end > kIncidentJSONLimit) {
        return std::nullopt;
      }
      return page.substr(whole.end, close - whole.end);
    }
    from = std::max(whole.end, whole.start + 1);
  }
  return std::nullopt;
}

namespace {

// The rules that emergencies and operator news must both pass. `used` holds the links taken so far
// and is filled by the caller, so one post cannot appear twice, even when both lists carry it.
struct candidateKeeper {
  instant now;
  std::vector<std::string> used;

  bool keeps(instant at, const std::string& link, const std::string& text) const {
    // At noon on Tuesday, posts from midnight at the start of Monday up to 12:15 on Tuesday pass.
    if (isZero(at) || !incidentNotFuture(at, now)) return false;
    if (at < addClamped(now, -std::chrono::nanoseconds{36h})) return false;
    // An empty link means that incidentTelegram refused the address; an empty text had nothing
    // left after cleaning.
    if (link.empty() || text.empty()) return false;
    return std::ranges::find(used, link) == used.end();
  }
};

// The messenger channel of the region's operator, when its address names one.
std::optional<std::string> operatorChannel(std::string_view telegram) {
  const auto address = incidentHTTPS(telegram);
  if (!address || !hostsEqual(address->host, build::messengerShortLinkHost)) return std::nullopt;
  std::string_view channel = address->path;
  if (channel.starts_with('/')) channel.remove_prefix(1);
  // The pattern allows no slash, so "/name" yields a channel while "/name/" or the address of a
  // single post does not.
  if (!channelNames().search(channel)) return std::nullopt;
  return std::string(channel);
}

}  // namespace

std::expected<incidentData, error> parseIncidents(std::string_view page, std::string_view region,
                                                  instant now) {
  // An unknown region or an oversized page is refused before any search or decoding is done.
  if (!isRegion(region) || page.size() > kIncidentPageLimit) return fail("invalid incident source");
  // No data tag decodes as empty input, which the reader refuses in its own words.
  const auto decoded = decodePage(incidentJSON(page).value_or(std::string_view{}));
  if (!decoded) return std::unexpected(decoded.error());
  const auto& props = decoded->Props;
  // The page must name the very region that was asked for, otherwise another region's notices
  // would be stored under this one. The slug is checked because the entries below are matched by
  // it.
  if (!props || !props->National || !props->National->Emergencies || props->Region.Path != region ||
      !regionSlugs().search(props->Region.Slug)) {
    return fail("incident data missing or region mismatch");
  }
  const pageProps& data = *props;

  incidentData out;
  out.Region = region;
  out.Lookup = incidentLookup(region, data.Region.URL, data.Region.LookupURL);
  out.Checked = now;
  // The page's own fetch time is kept beside ours: a page downloaded just now can still carry old
  // data, and stale() looks at both.
  out.SourceChecked = data.National->FetchedAt;
  candidateKeeper keeper{now, {}};
  const std::string& slug = data.Region.Slug;

  // Emergencies go first, so a post that is in both lists is kept as an emergency and its news
  // entry is dropped as a repeat.
  for (const pageEmergency& entry : *data.National->Emergencies) {
    if (!entry.Active || std::ranges::find(entry.Regions, slug) == entry.Regions.end()) continue;
    std::string link = incidentTelegram(entry.URL, "Ukrenergo");
    std::string text = incidentClean(entry.Text, 420);
    if (!keeper.keeps(entry.At, link, text)) continue;
    // The link is copied here before the next line moves it away.
    keeper.used.push_back(link);
    out.Notices.push_back({std::move(text), std::move(link), "Укренерго", entry.At, true});
  }

  // Without a valid channel address the operator's news is left out altogether, because its links
  // could not be checked against a channel. The emergencies stay.
  if (const auto channel = operatorChannel(data.Region.Telegram)) {
    const std::string source = incidentClean(data.Region.Operator, 60);
    const regex& emergencyText = emergencyWords();
    regex::matches match(emergencyText);
    for (const pageNews& entry : data.News) {
      if (entry.Kind != "operator" || entry.Region != slug) continue;
      if (!emergencyText.find(entry.Headline, 0, match)) continue;
      std::string link = incidentTelegram(entry.URL, *channel);
      std::string text = incidentClean(entry.Headline, 270);
      if (!keeper.keeps(entry.PostedAt, link, text)) continue;
      const std::string excerpt = incidentClean(entry.Excerpt, 145);
      // An excerpt that only repeats part of the headline is not added a second time.
      if (!excerpt.empty() && text.find(excerpt) == std::string::npos) {
        // The parts have at most 270 + 3 + 145 = 418 characters, so this limit of 420 does not cut
        // the joined text.
        text = incidentClean(text + " · " + excerpt, 420);
      }
      keeper.used.push_back(link);
      out.Notices.push_back({std::move(text), std::move(link), source, entry.PostedAt, false});
    }
  }

  // Emergencies come before operator news and newer before older; entries with equal times stay in
  // page order.
  std::ranges::stable_sort(out.Notices, [](const incidentNotice& a, const incidentNotice& b) {
    if (a.Emergency != b.Emergency) return a.Emergency;
    return a.At > b.At;
  });
  // Cut only after sorting, so the highest ranked remain. Four emergencies leave no room for
  // operator news.
  if (out.Notices.size() > 4) out.Notices.resize(4);
  return out;
}

std::optional<httpsAddress> incidentHTTPS(std::string_view text) {
  if (std::ranges::any_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
      })) {
    return std::nullopt;
  }
  httpsAddress out;
  std::string_view fragment;
  // The fragment is taken off before anything else, since a "?" or "/" behind "#" belongs to it.
  if (const auto hash = text.find('#'); hash != std::string_view::npos) {
    fragment = text.substr(hash + 1);
    text = text.substr(0, hash);
    out.hasFragment = true;
    if (!escapesValid(fragment)) return std::nullopt;
  }
  // The scheme: a letter, then letters, digits, "+", "-" or ".", up to ":".
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || !equalsIgnoringAsciiCase(text.substr(0, colon), "https")) {
    return std::nullopt;
  }
  text.remove_prefix(colon + 1);
  std::string_view query;
  if (const auto mark = text.find('?'); mark != std::string_view::npos) {
    query = text.substr(mark + 1);
    text = text.substr(0, mark);
    out.hasQuery = true;
  }
  if (!text.starts_with("//")) return std::nullopt;
  text.remove_prefix(2);
  const auto slash = text.find('/');
  const std::string_view authority = text.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? "" : text.substr(slash);
  // Text before "@" would be a user name and not the host, so such addresses are refused.
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  // A colon outside an IPv6 literal starts a port.
  const auto bracket = authority.rfind(']');
  // In "[::1]" the last colon stands at 2, before the bracket at 4, and is part of the address. In
  // "[::1]:443" it stands at 5 and starts a port, which is refused even when it is the usual one.
  const auto portColon = authority.rfind(':');
  if (portColon != std::string_view::npos &&
      (bracket == std::string_view::npos || portColon > bracket)) {
    return std::nullopt;
  }
  if (!hostNameValid(authority) || !escapesValid(path)) return std::nullopt;

  out.host = authority;
  // `path` is decoded for comparing, while `written` keeps the escapes it came with and adds those
  // that are lacking.
  out.path = unescape(path);
  out.written = "https://" + out.host + escapeUnsafe(path);
  if (out.hasQuery) out.written += "?" + escapeUnsafe(query);
  if (out.hasFragment) out.written += "#" + escapeUnsafe(fragment);
  return out;
}

std::string incidentTelegram(std::string_view link, std::string_view channel) {
  const auto address = incidentHTTPS(link);
  // Accepts only the address of a single channel post; any refusal gives empty text. With an empty
  // `channel` a post of any channel will do.
  if (!address || address->hasQuery || address->hasFragment) return {};
  if (!hostsEqual(address->host, build::messengerShortLinkHost)) return {};
  if (!channelPosts().search(address->path)) return {};
  if (!channel.empty()) {
    const std::string_view path = address->path;
    // The pattern has ensured a second slash. In "/Ukrenergo/123" it stands at 10, so the nine
    // characters from 1 on are the channel.
    const std::string_view first = path.substr(1, path.find('/', 1) - 1);
    if (!equalsIgnoringAsciiCase(first, channel)) return {};
  }
  // Built anew from the configured host, so the letter case of the host in the link does not carry
  // over.
  return "https://" + std::string(build::messengerShortLinkHost) + address->path;
}

std::string incidentClean(std::string_view text, std::size_t limit) {
  std::string out;
  // Without this, limit - 1 in `add` would wrap around to the largest size.
  if (limit == 0) return out;
  // A character takes at most four bytes in UTF-8.
  out.reserve(std::min(text.size(), limit * 4));
  std::size_t count = 0;
  std::size_t cut = 0;  // bytes of the first limit - 1 characters
  bool gap = false;
  // With a limit of 5, "abcde" stays whole. For "abcdef" the cut is noted at 4 bytes, the sixth
  // character makes this return false, and the result is "abcd…", again five characters.
  const auto add = [&](char32_t c) {
    if (count == limit - 1) cut = out.size();
    appendUtf8(out, c);
    return ++count <= limit;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    if (const std::size_t space = unicodeSpaceAt(text.substr(pos))) {
      pos += space;
      // A run of white space is only remembered here and written as one space before the next
      // character. That drops it at the start, where `out` is still empty, and at the end, where
      // no character follows.
      gap = !out.empty();
      continue;
    }
    // A byte that starts no well-formed sequence shows as U+FFFD.
    const utf8Char c = decodeUtf8(text.substr(pos)).value_or(utf8Char{kReplacement, 1});
    pos += c.length;
    if (isCleanedAway(c.value)) {
      // A removed character leaves a gap, so the words on either side of it do not run together.
      gap = !out.empty();
      continue;
    }
    if ((gap && !add(U' ')) || !add(c.value)) {
      out.resize(cut);
      out += "…";
      return out;
    }
    gap = false;
  }
  return out;
}

std::string incidentLookup(std::string_view region, std::string_view pageAddress,
                           std::string_view lookupAddress) {
  // This region has a fixed lookup page, whatever addresses the page gives.
  if (region == "chernihivska-oblast") {
    return "https://" + std::string(build::chernihivOperatorHost) + "/disconnection";
  }
  const auto page = incidentHTTPS(pageAddress);
  const auto lookup = incidentHTTPS(lookupAddress);
  // The lookup address is taken only when it shares its host with the region's page address.
  // Otherwise the region's page at the schedule service is used.
  if (page && lookup && hostsEqual(page->host, lookup->host)) return lookup->written;
  return "https://" + std::string(build::scheduleServiceHost) + "/" + std::string(region);
}

bool incidentNotFuture(instant t, instant now) {
  // Up to 15 minutes ahead still counts as now: at 12:00 a time of 12:15 passes and 12:16 does
  // not.
  return t <= addClamped(now, std::chrono::nanoseconds{15min});
}

bool stale(const incidentData& data, instant now) {
  // Both times must be known, not in the future and recent: our download at most 30 minutes old
  // and the source's own at most 3 hours. A source time of 08:50 makes a page fetched at 12:00
  // stale at once.
  if (isZero(data.Checked) || isZero(data.SourceChecked)) return true;
  if (!incidentNotFuture(data.Checked, now) || !incidentNotFuture(data.SourceChecked, now)) {
    return true;
  }
  return data.Checked < addClamped(now, -std::chrono::nanoseconds{30min}) ||
         data.SourceChecked < addClamped(now, -std::chrono::nanoseconds{3h});
}

bool active(const incidentData& data, instant now, const incidentNotice& notice) {
  // Narrower than the 36 hours for which a post is listed: an emergency from 20 hours ago is still
  // shown but no longer active.
  return notice.Emergency && !stale(data, now) && !isZero(notice.At) &&
         incidentNotFuture(notice.At, now) &&
         notice.At >= addClamped(now, -std::chrono::nanoseconds{18h});
}

// --- Download and cache -------------------------------------------------------------

std::string incidentCache(std::string_view region) {
  return "region-notices-" + std::string(region) + ".json";
}

std::string encodeIncidents(const incidentData& data) {
  json out;
  out["Region"] = data.Region;
  out["Lookup"] = data.Lookup;
  out["Checked"] = writeTime(data.Checked);
  out["SourceChecked"] = writeTime(data.SourceChecked);
  // An empty list is written as null, which decodeCache reads back as no notices.
  if (data.Notices.empty()) {
    out["Notices"] = nullptr;
  } else {
    json notices = json::array();
    for (const incidentNotice& n : data.Notices) {
      json item;
      item["Text"] = n.Text;
      item["URL"] = n.URL;
      item["Source"] = n.Source;
      item["At"] = writeTime(n.At);
      item["Emergency"] = n.Emergency;
      notices.push_back(std::move(item));
    }
    out["Notices"] = std::move(notices);
  }
  return writeJson(out);
}

namespace {

// Upper size in bytes; restoreIncidents treats a larger file as if there were no cache.
constexpr std::size_t kMaxCacheFile = 25'000;

// Members in document order, keys in any letter case; null leaves a field as
// it is, and any other value of a wrong type makes the file unusable.
bool readText(const json& value, std::string& out) {
  if (value.is_null()) return true;
  if (!value.is_string()) return false;
  out = value.get<std::string>();
  return true;
}
bool readInstant(const json& value, instant& out) {
  if (value.is_null()) return true;
  if (!value.is_string()) return false;
  const auto read = readTime(value.get_ref<const std::string&>());
  if (!read) return false;
  out = *read;
  return true;
}

std::optional<incidentNotice> decodeNotice(const json& value) {
  incidentNotice out;
  // A null entry gives a blank notice, which restoreIncidents then drops for its lack of a valid
  // link.
  if (value.is_null()) return out;
  if (!value.is_object()) return std::nullopt;
  // Unknown keys are passed over, while a known key with a value of the wrong type spoils the
  // notice and with it the whole file.
  for (const auto& [key, item] : value.items()) {
    bool ok = true;
    if (equalsIgnoringAsciiCase(key, "Text")) {
      ok = readText(item, out.Text);
    } else if (equalsIgnoringAsciiCase(key, "URL")) {
      ok = readText(item, out.URL);
    } else if (equalsIgnoringAsciiCase(key, "Source")) {
      ok = readText(item, out.Source);
    } else if (equalsIgnoringAsciiCase(key, "At")) {
      ok = readInstant(item, out.At);
    } else if (equalsIgnoringAsciiCase(key, "Emergency")) {
      if (item.is_boolean()) {
        out.Emergency = item.get<bool>();
      } else {
        ok = item.is_null();
      }
    }
    if (!ok) return std::nullopt;
  }
  return out;
}

std::optional<incidentData> decodeCache(std::string_view bytes) {
  const json doc = parseJson(bytes);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  incidentData out;
  for (const auto& [key, value] : doc.items()) {
    bool ok = true;
    if (equalsIgnoringAsciiCase(key, "Region")) {
      ok = readText(value, out.Region);
    } else if (equalsIgnoringAsciiCase(key, "Lookup")) {
      ok = readText(value, out.Lookup);
    } else if (equalsIgnoringAsciiCase(key, "Checked")) {
      ok = readInstant(value, out.Checked);
    } else if (equalsIgnoringAsciiCase(key, "SourceChecked")) {
      ok = readInstant(value, out.SourceChecked);
    } else if (equalsIgnoringAsciiCase(key, "Notices")) {
      // Keys match in any letter case, so "Notices" and "notices" may both occur; the later one
      // replaces the earlier instead of adding to it.
      out.Notices.clear();
      if (value.is_array()) {
        for (const json& item : value) {
          auto notice = decodeNotice(item);
          if (!notice) return std::nullopt;
          out.Notices.push_back(std::move(*notice));
        }
      } else {
        ok = value.is_null();
      }
    }
    if (!ok) return std::nullopt;
  }
  return out;
}

}  // namespace

incidentData restoreIncidents(std::string_view region) {
  incidentData empty;
  // The region is set on the empty record too. beginIncidentRefresh compares it with the wanted
  // region and would otherwise reload on each call.
  empty.Region = region;
  if (!isRegion(region)) return empty;
  const std::string bytes = restore(incidentCache(region));
  if (bytes.size() > kMaxCacheFile) return empty;
  auto cached = decodeCache(bytes);
  // A file that names another region or has no download time counts as no cache.
  if (!cached || cached->Region != region || isZero(cached->Checked)) return empty;

  // Only the lookup address is dropped here; incidentLookupTarget builds a fallback when it is
  // empty.
  if (!incidentHTTPS(cached->Lookup)) cached->Lookup.clear();
  std::vector<incidentNotice> kept;
  // Texts and links go through the same checks as those of a page, so an edited or older file
  // cannot bring in others. An emergency must also link to the channel that parseIncidents demands
  // for it. Only the first four entries are looked at, counting those that are dropped.
  for (std::size_t i = 0; i < cached->Notices.size() && i < 4; ++i) {
    incidentNotice& n = cached->Notices[i];
    std::string link = incidentTelegram(n.URL, "");
    if (link.empty() || (n.Emergency && incidentTelegram(n.URL, "Ukrenergo").empty())) continue;
    n.URL = std::move(link);
    n.Text = incidentClean(n.Text, 420);
    n.Source = incidentClean(n.Source, 60);
    kept.push_back(std::move(n));
  }
  cached->Notices = std::move(kept);
  return std::move(*cached);
}

namespace {

constexpr std::chrono::seconds kIncidentTimeout{15};

// `now` is called after the response has arrived, so the record's time and a retry delay count
// from the end of the download and not from its start.
template <typename Clock>
std::expected<incidentData, error> fetchWith(httpClient& client, const cancelHandle& cancel,
                                             std::string_view region, Clock now) {
  if (!isRegion(region)) return fail("unknown area");
  httpRequest request;
  request.url = "https://" + std::string(build::scheduleServiceHost) + "/" + std::string(region);
  request.headers = {
      {"Accept", "text/html"},
      {"User-Agent", "KestroTray/" + std::string(build::version) + " (regional outage notices)"}};
  request.timeout = kIncidentTimeout;
  // A redirect is judged by its own status.
  request.followRedirects = false;
  request.compression = true;
  request.bodyLimit = kIncidentPageLimit;
  // Other statuses are judged by the status and headers alone, so their bodies are not wanted.
  request.wantBody = [](int status) { return status == 200; };
  auto response = client.send(request, cancel);
  if (!response) return std::unexpected(std::move(response.error()));
  if (response->status == 200) return parseIncidents(response->body, region, now());
  // Both statuses become a throttled error that carries the retry time; acceptIncidents stores it
  // to hold back the next download.
  if (response->status == 429 || response->status == 503) {
    return std::unexpected(
        throttledError(response->status, retryAt(response->header("Retry-After"), now())));
  }
  return fail("HTTP " + std::to_string(response->status));
}

}  // namespace

std::expected<incidentData, error> fetchIncidents(httpClient& client, const cancelHandle& cancel,
                                                  std::string_view region) {
  return fetchWith(client, cancel, region, clockNow);
}

std::expected<incidentData, error> fetchIncidents(httpClient& client, const cancelHandle& cancel,
                                                  std::string_view region, instant now) {
  return fetchWith(client, cancel, region, [now] { return now; });
}

// --- Refresh -------------------------------------------------------------------

void reloadIncidents(incidentState& state, std::string_view region) {
  state.download.abandon();
  state.fetching = false;
  state.failed = false;
  state.throttledUntil = kNoTime;
  state.current = restoreIncidents(region);
  // Spacing counts from the cached download, so a cache 10 minutes old delays the next automatic
  // refresh by another 5. This must follow the restore above, which sets `current`.
  state.lastStart = state.current.Checked;
}

bool incidentsWatched(int refreshMinutes, bool widgetVisible, int selectedTab) {
  // The interval serves only as a switch here: 0 turns automatic refreshes off, and any other
  // value leaves the spacing to beginIncidentRefresh.
  return refreshMinutes != 0 && widgetVisible && selectedTab == 2;
}

std::optional<incidentJob> beginIncidentRefresh(incidentState& state, std::string_view region,
                                                instant now, bool forced, bool watched) {
  if (state.fetching || !(forced || watched)) return std::nullopt;
  // Comes before the two time checks, because a reload resets the retry time and the last start
  // they use.
  if (state.current.Region != region) reloadIncidents(state, region);
  if (now < state.throttledUntil) return std::nullopt;
  // A last start in the future, as after the clock was set back, is ignored instead of being
  // waited for.
  if (!isZero(state.lastStart) && now > state.lastStart) {
    // After a start at 12:00 a forced refresh is allowed from 12:01:30 and an automatic one from
    // 12:15.
    const auto spacing = forced ? std::chrono::seconds(90) : std::chrono::minutes(15);
    if (now - state.lastStart < spacing) return std::nullopt;
  }
  // begin() comes before ticket() is read, so that the job carries the ticket of this download.
  const cancelHandle cancel = state.download.begin();
  incidentJob job{cancel, std::string(region), state.download.ticket()};
  state.fetching = true;
  // Set at the start, so a download that fails uses up the spacing as well.
  state.lastStart = now;
  return job;
}

incidentResult runIncidentJob(httpClient& client, const incidentJob& job) {
  incidentResult r;
  r.ticket = job.ticket;
  auto data = fetchIncidents(client, job.cancel, job.region);
  if (data) {
    r.data = std::move(*data);
  } else {
    r.err = std::move(data.error());
  }
  return r;
}

bool acceptIncidents(incidentState& state, incidentResult r) {
  // A result that no longer belongs to the current download is dropped before anything in the
  // state changes.
  if (!state.download.finish(r.ticket)) return false;
  state.fetching = false;
  state.failed = r.err.has_value();
  if (r.err) {
    // The notices shown so far stay after a failure; `failed` makes the view treat them as
    // unconfirmed.
    if (r.err->kind == errorKind::throttled) state.throttledUntil = r.err->until;
    return true;
  }
  state.current = std::move(r.data);
  state.throttledUntil = kNoTime;
  state.unannounced = true;
  // Saved under the region named in the new record, so it must come after the move into `current`.
  // Failed downloads return earlier and leave the file as it was.
  persist(incidentCache(state.current.Region), encodeIncidents(state.current));
  return true;
}

// --- The view -----------------------------------------------------------------

bool unconfirmed(const incidentData& data, bool failed, instant now) {
  // Needs a record that was once downloaded; having none yet is a case of its own in
  // emptyIncidentsTitle.
  return !isZero(data.Checked) && (stale(data, now) || failed);
}

std::string incidentTime(instant t) {
  const std::chrono::year_month_day date(kyivDate(t));
  // Works for numbers below 100: 7 gives "07". The fifth of March thus begins "05.03".
  const auto twoDigits = [](unsigned n) {
    return std::string{char('0' + n / 10), char('0' + n % 10)};
  };
  return twoDigits(static_cast<unsigned>(date.day())) + "." +
         twoDigits(static_cast<unsigned>(date.month())) + " " + kyivClockText(t);
}

bool noticeAlarm(const incidentData& data, const incidentNotice& notice, bool failed, instant now) {
  // Stricter than active() alone: after a failed refresh there is no alarm, even when the record
  // is still fresh.
  return !unconfirmed(data, failed, now) && active(data, now, notice);
}

std::string noticeLabel(const incidentNotice& notice, int lang) {
  if (!notice.Emergency) return notice.Source;
  return std::string(tr({"Укренерго · аварийная сводка", "Укренерго · аварійне зведення",
                         "Ukrenergo · emergency report"},
                        lang));
}

std::string_view emptyIncidentsTitle(const incidentData& data, bool fetching, bool failed,
                                     instant now, int lang) {
  // `failed` is asked for separately because unconfirmed() is false when no record exists. A first
  // download that failed is therefore reported as such and not as "no reports loaded", also while
  // the next attempt runs.
  if (unconfirmed(data, failed, now) || failed) {
    return tr({"Сводку не удалось подтвердить", "Не вдалося підтвердити зведення",
               "Reports could not be verified"},
              lang);
  }
  if (isZero(data.Checked)) {
    if (fetching) return tr({"Загружаю сводку…", "Завантажую зведення…", "Loading reports…"}, lang);
    return tr({"Пока нет сводки", "Поки немає зведення", "No reports loaded"}, lang);
  }
  return tr({"Нет новых сообщений по области", "Немає нових повідомлень в області",
             "No recent regional reports"},
            lang);
}

std::string incidentPostTarget(const incidentNotice& notice) {
  // The link is checked again when it is to be opened; empty text means there is nothing to open.
  return incidentTelegram(notice.URL, {});
}

std::string incidentLookupTarget(const incidentData& data, std::string_view region) {
  if (incidentHTTPS(data.Lookup)) return data.Lookup;
  // With both addresses empty, this comes down to the region's fixed page or its page at the
  // schedule service.
  return incidentLookup(region, {}, {});
}

std::string incidentRegionPage(std::string_view region) {
  return "https://" + std::string(build::scheduleServiceHost) + "/" + std::string(region);
}

}  // namespace kestro
