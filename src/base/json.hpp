#pragma once
// The JSON conventions of the program's files and documents, in one place:
// reading never throws and matches keys without regard to ASCII letter case,
// the last matching key winning; writing keeps keys in the order they were
// set and escapes texts the way these files have always been written.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "error.hpp"
#include "text.hpp"
#include "time.hpp"

namespace kestro {

using json = nlohmann::ordered_json;

// The document, or a discarded value (is_discarded()) when the text is not JSON.
json parseJson(std::string_view text);

// The value of `key` in `object`; nullptr when there is none or `object` is
// not an object.
const json* member(const json& object, std::string_view key);
// A string member's text; nullopt when absent or not a string.
[[nodiscard]] std::optional<std::string> textMember(const json& object, std::string_view key);
// A string member read as RFC 3339; nullopt when absent or unreadable.
[[nodiscard]] std::optional<parsedTime> timeMember(const json& object, std::string_view key);

// --- Reading a document into a record -----------------------------------------
//
// A reader describes its record with a table of keys per JSON object, and
// readJson fills the record in one pass over the document's events, so that
// keys apply in document order and a key repeated in any letter case
// overrides the earlier one. The rules are the same for every document:
// - keys that name no field are skipped, whatever they hold;
// - null leaves a text, number, flag or time as it was, and makes an object,
//   list or dictionary absent again, whatever an earlier key held; as an
//   element of a list or dictionary it is the element's empty value;
// - an object read again is merged into the earlier one; a list read again
//   replaces it;
// - the first value of a wrong JSON type, a whole number that does not fit
//   its field (a fraction never does) or a time that does not read stops the
//   whole read, with a text that says where;
// - after the top-level value only white space may follow; a byte order
//   mark before it is skipped (a caller that refuses one checks first).
// jsonRules can make a reader stricter: unknown keys and a null document
// refused, keys compared its own way.

struct jsonKey;

enum class jsonType : std::uint8_t { text, integer, flag, time, object, list, dictionary };

// A scalar as the parser reports it; a text is moved out when it is stored.
using jsonScalar = std::variant<bool, std::int64_t, std::uint64_t, double, std::string*>;

// How the value at one place of a document is read, with its type erased so
// that one reader walks every table.
struct jsonPlace {
  jsonType type;
  bool (*store)(void* at, jsonScalar& value) = nullptr;       // text, integer, flag, time
  void (*clear)(void* at) = nullptr;                          // object, list, dictionary: null
  void* (*open)(void* at) = nullptr;                          // object, list, dictionary
  void* (*item)(void* open, std::string_view key) = nullptr;  // list, dictionary
  void (*close)(void* open) = nullptr;                        // list
  std::span<const jsonKey> keys{};                            // object
  const jsonPlace* element = nullptr;                         // list, dictionary
};

// One row of a key table: the key's name, what its value is and where in the
// record it goes.
struct jsonKey {
  std::string_view name;
  const jsonPlace* place;
  void* (*member)(void* record);
  const void* record;  // which record type the table is for
};

inline constexpr std::size_t kNoJsonLimit = std::numeric_limits<std::size_t>::max();

struct jsonRules {
  bool skipUnknownKeys = true;  // false: a key that names no field stops the read
  bool nullDocument = true;     // a document that is just null sets nothing
  bool (*sameKey)(std::string_view written, std::string_view name) = equalsIgnoringAsciiCase;
};

namespace jsonDetail {

template <class T>
struct memberOf;
template <class R, class T>
struct memberOf<T R::*> {
  using record = R;
  using type = T;
};
template <auto Member>
using recordOf = typename memberOf<decltype(Member)>::record;
template <auto Member>
using typeOf = typename memberOf<decltype(Member)>::type;

// Only its address matters: it tells one record type's tables from another's.
template <class R>
inline constexpr char recordTag = 0;

template <class T>
struct unwrap {
  using type = T;
};
template <class T>
struct unwrap<std::optional<T>> {
  using type = T;
};
// An optional member is absent until its key brings a value.
template <class T>
using valueOf = typename unwrap<T>::type;
template <class T>
T& engaged(T& value) {
  return value;
}
template <class T>
T& engaged(std::optional<T>& value) {
  return value ? *value : value.emplace();
}

template <class T>
inline constexpr bool isList = false;
template <class E>
inline constexpr bool isList<std::vector<E>> = true;
template <class T>
inline constexpr bool isDictionary = false;
template <class E>
inline constexpr bool isDictionary<std::map<std::string, E>> = true;

template <class T>
bool storeText(void* at, jsonScalar& value) {
  auto* text = std::get_if<std::string*>(&value);
  if (!text) return false;
  *static_cast<T*>(at) = std::move(**text);
  return true;
}
inline bool storeFlag(void* at, jsonScalar& value) {
  auto* flag = std::get_if<bool>(&value);
  if (!flag) return false;
  *static_cast<bool*>(at) = *flag;
  return true;
}
template <class T>
bool storeInteger(void* at, jsonScalar& value) {
  const auto fits = [&](auto number) {
    if (!std::in_range<T>(number)) return false;
    *static_cast<T*>(at) = static_cast<T>(number);
    return true;
  };
  if (auto* number = std::get_if<std::int64_t>(&value)) return fits(*number);
  if (auto* number = std::get_if<std::uint64_t>(&value)) return fits(*number);
  return false;
}
template <class T, auto Read>
bool storeTime(void* at, jsonScalar& value) {
  auto* text = std::get_if<std::string*>(&value);
  if (!text) return false;
  const auto read = Read(**text);
  if (!read) return false;
  *static_cast<T*>(at) = *read;
  return true;
}

template <class T>
void clear(void* at) {
  *static_cast<T*>(at) = T{};
}
template <class T>
void* openObject(void* at) {
  return &engaged(*static_cast<T*>(at));
}
template <class T>
void* openList(void* at) {
  auto& list = engaged(*static_cast<T*>(at));
  list.clear();
  return &list;
}
// Past the limit one spare element takes each further value, so that it is
// still checked; closing the list drops it.
template <class L, std::size_t Limit>
void* nextItem(void* open, std::string_view) {
  auto& list = *static_cast<L*>(open);
  if (list.size() > Limit) {
    list.back() = {};
  } else {
    list.emplace_back();
  }
  return &list.back();
}
template <class L, std::size_t Limit>
void closeList(void* open) {
  auto& list = *static_cast<L*>(open);
  if (list.size() > Limit) list.pop_back();
}
template <class M>
void* entry(void* open, std::string_view key) {
  auto& value = (*static_cast<M*>(open))[std::string(key)];
  value = {};
  return &value;
}
template <auto Member>
void* member(void* record) {
  return &(static_cast<recordOf<Member>*>(record)->*Member);
}

template <class T>
constexpr jsonPlace leaf() {
  if constexpr (std::is_same_v<T, std::string>) {
    return {.type = jsonType::text, .store = &storeText<T>};
  } else if constexpr (std::is_same_v<T, bool>) {
    return {.type = jsonType::flag, .store = &storeFlag};
  } else {
    static_assert(std::is_integral_v<T>, "a text, flag or integer field");
    return {.type = jsonType::integer, .store = &storeInteger<T>};
  }
}
template <class T>
inline constexpr jsonPlace kLeaf = leaf<T>();

template <class R, const auto& Keys>
consteval bool tableOf() {
  for (const jsonKey& key : Keys) {
    if (key.record != &recordTag<R>) return false;
  }
  return true;
}
template <class T, const auto& Keys>
inline constexpr jsonPlace kObject = {
    .type = jsonType::object, .clear = &clear<T>, .open = &openObject<T>, .keys = Keys};
template <class T, const jsonPlace& Element, std::size_t Limit>
inline constexpr jsonPlace kList = {.type = jsonType::list,
                                    .clear = &clear<T>,
                                    .open = &openList<T>,
                                    .item = &nextItem<valueOf<T>, Limit>,
                                    .close = &closeList<valueOf<T>, Limit>,
                                    .element = &Element};
// A dictionary read again gains entries, as an object does.
template <class T>
inline constexpr jsonPlace kDictionary = {.type = jsonType::dictionary,
                                          .clear = &clear<T>,
                                          .open = &openObject<T>,
                                          .item = &entry<valueOf<T>>,
                                          .element = &kLeaf<typename valueOf<T>::mapped_type>};

template <class T, auto Read>
inline constexpr jsonPlace kTime = {.type = jsonType::time, .store = &storeTime<T, Read>};

template <auto Member>
constexpr jsonKey key(std::string_view name, const jsonPlace& place) {
  return {name, &place, &member<Member>, &recordTag<recordOf<Member>>};
}

[[nodiscard]] std::expected<void, error> read(std::string_view text, const jsonPlace& top,
                                              void* record, const jsonRules& rules);

}  // namespace jsonDetail

// A text, integer or flag member (std::string, an integral type, bool), or a
// list (std::vector, perhaps optional) or dictionary (std::map from text) of
// them. An integer that does not fit the member's type stops the read.
template <auto Member>
constexpr jsonKey jsonField(std::string_view name) {
  using namespace jsonDetail;
  using T = typeOf<Member>;
  if constexpr (isList<valueOf<T>>) {
    return key<Member>(name, kList<T, kLeaf<typename valueOf<T>::value_type>, kNoJsonLimit>);
  } else if constexpr (isDictionary<valueOf<T>>) {
    return key<Member>(name, kDictionary<T>);
  } else {
    return key<Member>(name, kLeaf<T>);
  }
}

// A record member (perhaps optional) read with the table Keys, or a list of
// such records of which the first `Limit` are kept (the rest are checked).
template <auto Member, const auto& Keys, std::size_t Limit = kNoJsonLimit>
constexpr jsonKey jsonField(std::string_view name) {
  using namespace jsonDetail;
  using T = typeOf<Member>;
  if constexpr (isList<valueOf<T>>) {
    using E = typename valueOf<T>::value_type;
    static_assert(tableOf<E, Keys>(), "Keys is the table of another record");
    return key<Member>(name, kList<T, kObject<E, Keys>, Limit>);
  } else {
    static_assert(tableOf<valueOf<T>, Keys>(), "Keys is the table of another record");
    return key<Member>(name, kObject<T, Keys>);
  }
}

// A time member, read from a string by Read (an empty optional: not a time).
template <auto Member, auto Read>
constexpr jsonKey jsonTimeField(std::string_view name) {
  using namespace jsonDetail;
  return key<Member>(name, kTime<typeOf<Member>, Read>);
}

// Reads `text`, a JSON object described by the table Keys, into `record`. The
// error names what stopped the read and where, for example "JSON value at
// Props.News[].URL is a number, not a string".
template <const auto& Keys, class T>
[[nodiscard]] std::expected<void, error> readJson(std::string_view text, T& record,
                                                  const jsonRules& rules = {}) {
  static_assert(jsonDetail::tableOf<T, Keys>(), "Keys is the table of another record");
  return jsonDetail::read(text, jsonDetail::kObject<T, Keys>, &record, rules);
}

// The value's text: compact with indent < 0, else indented by that many
// spaces per level. "<", ">", "&", U+2028 and U+2029 are written as \u
// escapes, and invalid UTF-8 as \ufffd.
std::string writeJson(const json& value, int indent = -1);
// One JSON string, quotes included, under the same rules.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace kestro
