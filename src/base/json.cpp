/*
 * Turns JSON values into text, and JSON text into either records or a value tree. For records, the
 * parser's events drive a reader that keeps a stack of open containers, asks the tables where each
 * value goes and stores it there directly; the first refusal stops the parse and its message
 * becomes the error. For trees, the member functions look keys up without regard to ASCII letter
 * case. Both the tree writer and outside callers get their string escaping from one function.
 */
#include "json.hpp"

#include "bytes.hpp"
#include "text.hpp"

namespace kestro {

namespace {

// Recurses once per nesting level. A negative `indent` gives one line without spaces; otherwise
// each item starts a line of its own, indented by `indent` times its depth. With indent 2,
// {"a":[1]} puts "a" after 2 spaces, 1 after 4, and the closing brackets after 2 and 0. Empty
// containers stay on one line as [] or {}.
void write(std::string& out, const json& value, int indent, int depth) {
  const auto newline = [&](int level) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
  };
  switch (value.type()) {
    case json::value_t::string:
      // Strings and keys bypass dump(), which by default throws on invalid UTF-8; appendJsonString
      // replaces the bad bytes instead.
      appendJsonString(out, value.get_ref<const std::string&>());
      return;
    case json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const json& item : value) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        write(out, item, indent, depth + 1);
      }
      newline(depth);
      out += ']';
      return;
    }
    case json::value_t::object: {
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        appendJsonString(out, key);
        out += indent < 0 ? ":" : ": ";
        write(out, item, indent, depth + 1);
      }
      newline(depth);
      out += '}';
      return;
    }
    default:
      // null, booleans and numbers have one form.
      out += value.dump();
      return;
  }
}

// The expected JSON type of each jsonType, for messages.
constexpr std::string_view kExpected[] = {"a string",           "a whole number", "true or false",
                                          "an RFC 3339 string", "an object",      "an array",
                                          "an object"};

// Fills a record from the parser's events by the tables of its places.
class fieldReader {
 public:
  using string_t = std::string;

  fieldReader(const jsonPlace& top, void* record, const jsonRules& rules)
      : top_(top), record_(record), rules_(rules) {}

  const std::string& failure() const { return failure_; }

  // At the top level null is accepted only if the rules allow it, and then the record is left
  // untouched. Elsewhere it clears the field, or changes nothing where the place has no `clear`.
  // In a list or dictionary next() has already added the entry by then.
  bool null() {
    if (skipping_ > 0) return true;
    if (levels_.empty()) return rules_.nullDocument || refuse(top_, nullptr, "null");
    const slot to = next();
    if (to.place && to.place->clear) to.place->clear(to.at);
    return true;
  }
  bool boolean(bool value) { return scalar(value, "true or false"); }
  bool number_integer(std::int64_t value) { return scalar(value, "a number"); }
  bool number_unsigned(std::uint64_t value) { return scalar(value, "a number"); }
  bool number_float(double value, const string_t&) { return scalar(value, "a number"); }
  bool string(string_t& value) { return scalar(&value, "a string"); }
  // Never reported for JSON text.
  bool binary(nlohmann::json::binary_t&) { return stop("JSON value at " + where() + " is binary"); }

  bool start_object(std::size_t) { return open(false, "an object"); }
  bool start_array(std::size_t) { return open(true, "an array"); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    if (skipping_ > 0) return true;
    // Kept before the lookup, because where() needs the name for an unknown key and next() passes
    // it on as a dictionary's key.
    written_ = std::move(name);
    const level& in = levels_.back();
    if (in.place->type != jsonType::object) return true;  // a dictionary takes any key
    // Reset for each key so that an unknown one cannot inherit the previous field. With
    // skipUnknownKeys it stays null, which makes next() return no place and the value is skipped.
    key_ = nullptr;
    for (const jsonKey& known : in.place->keys) {
      if (rules_.sameKey(written_, known.name)) {
        key_ = &known;
        break;
      }
    }
    return key_ || rules_.skipUnknownKeys || stop("JSON key at " + where() + " names no field");
  }

  // The parser reports syntax errors here instead of throwing. The position and token arguments
  // are dropped because the exception's text already describes them.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    std::string_view text = ex.what();
    // "[json.exception.parse_error.101] parse error at ...": the id says nothing to a reader.
    if (text.starts_with('[')) {
      if (const auto close = text.find("] "); close != std::string_view::npos) {
        text.remove_prefix(close + 2);
      }
    }
    return stop(std::string(text));
  }

 private:
  // An object, list or dictionary being read.
  struct level {
    const jsonPlace* place;
    // What the place's open() returned, which is the address that members and items are resolved
    // against.
    void* at;
    std::string name;  // in messages: the field's name, "[]" for a list's element
  };
  struct slot {
    const jsonPlace* place;  // nullptr: a value that is skipped
    void* at;
  };

  // Where the value that starts now goes. In a list this adds the element.
  slot next() {
    if (levels_.empty()) return {&top_, record_};
    const level& in = levels_.back();
    // Having an `item` function marks a list or dictionary; `written_` matters only to the latter,
    // since a list's elements have no keys.
    if (in.place->item) return {in.place->element, in.place->item(in.at, written_)};
    if (!key_) return {nullptr, nullptr};
    return {key_->place, key_->member(in.at)};
  }

  bool scalar(jsonScalar value, std::string_view got) {
    if (skipping_ > 0) return true;
    const slot to = next();
    // A place without a `store` takes no scalar, so it is refused just like a value that `store`
    // rejects.
    if (!to.place || (to.place->store && to.place->store(to.at, value))) return true;
    return refuse(*to.place, &value, got);
  }

  bool open(bool list, std::string_view got) {
    const slot to = skipping_ > 0 ? slot{nullptr, nullptr} : next();
    if (!to.place) {
      // Counts nested containers so that the matching ends can be paired. For an unknown "x" in
      // {"x":{"y":[1]}} the count goes 1, 2, 1, 0, and the key and the number inside are ignored.
      ++skipping_;
      return true;
    }
    const jsonType type = to.place->type;
    // A JSON object may fill either a record or a dictionary, while an array fits only a list. The
    // check comes before the place's open(), which therefore never sees the wrong kind.
    if (list ? type != jsonType::list : type != jsonType::object && type != jsonType::dictionary) {
      return refuse(*to.place, nullptr, got);
    }
    std::string name;
    if (!levels_.empty()) {
      const jsonType in = levels_.back().place->type;
      // `key_` is not null in the last case: without a known field next() would have returned no
      // place. The outermost container keeps an empty name.
      name = in == jsonType::list         ? "[]"
             : in == jsonType::dictionary ? written_
                                          : std::string(key_->name);
    }
    // The parent gets no further entry until this level is popped, so the address stays in use
    // only while its container is not growing through this reader.
    levels_.push_back({to.place, to.place->open(to.at), std::move(name)});
    return true;
  }

  bool close() {
    if (skipping_ > 0) {
      --skipping_;
      return true;
    }
    const level& done = levels_.back();
    // Runs before the pop, because `done` refers into the stack.
    if (done.place->close) done.place->close(done.at);
    levels_.pop_back();
    return true;
  }

  // A path such as "Props.National.Emergencies[].At": the fields' names as
  // the tables spell them, the last key as the document writes it.
  std::string where() const {
    if (levels_.empty()) return "the top level";
    std::string path;
    for (const level& l : levels_) {
      if (!path.empty() && !l.name.empty() && l.name != "[]") path += '.';
      path += l.name;
    }
    // A list's own value has no key, so `written_` would be a leftover from an earlier object
    // there.
    if (levels_.back().place->type == jsonType::list) return path + "[]";
    return (path.empty() ? "" : path + ".") + written_;
  }

  // `value` is null for containers and null itself, which have no scalar to examine. The two
  // special cases cover values of the right JSON type with unusable content; 1.5 for an integer
  // field is not one of them and reads "is a number, not a whole number".
  bool refuse(const jsonPlace& place, const jsonScalar* value, std::string_view got) {
    if (value && place.type == jsonType::time && std::holds_alternative<std::string*>(*value)) {
      return stop("JSON time at " + where() + " is not an RFC 3339 date-time");
    }
    if (value && place.type == jsonType::integer &&
        (std::holds_alternative<std::int64_t>(*value) ||
         std::holds_alternative<std::uint64_t>(*value))) {
      return stop("JSON number at " + where() + " is out of range");
    }
    // The table is indexed by the enum's value, so its entries must keep the order of jsonType.
    return stop("JSON value at " + where() + " is " + std::string(got) + ", not " +
                std::string(kExpected[static_cast<std::size_t>(place.type)]));
  }

  bool stop(std::string text) {
    failure_ = std::move(text);
    return false;
  }

  // The places, record and rules are borrowed and must outlive the reader.
  const jsonPlace& top_;
  void* record_;
  const jsonRules& rules_;
  std::vector<level> levels_;
  const jsonKey* key_ = nullptr;  // the field of the value that follows; nullptr: unknown
  std::string written_;           // the last key as written
  std::size_t skipping_ = 0;      // depth inside a skipped value
  std::string failure_;
};

}  // namespace

// The record is filled while parsing, so after an error it may hold the fields read up to that
// point.
std::expected<void, error> jsonDetail::read(std::string_view text, const jsonPlace& top,
                                            void* record, const jsonRules& rules) {
  fieldReader reader(top, record, rules);
  try {
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &reader)) {
      return fail(reader.failure());
    }
  } catch (const std::exception& e) {
    return fail(std::string("JSON could not be read: ") + e.what());
  }
  // The parser takes a NUL byte for the end of the text, as in a C string.
  // Before the value ends one is an error anyway; after it only white space
  // may follow, and a NUL is none.
  if (text.find('\0') != std::string_view::npos)
    return fail("JSON value is followed by a NUL byte");
  return {};
}

json parseJson(std::string_view text) {
  // The last argument turns exceptions off: malformed text gives a discarded value, which is not
  // an object, so member() finds nothing in it.
  return json::parse(text.begin(), text.end(), nullptr, false);
}

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const json* found = nullptr;
  for (const auto& [name, value] : object.items()) {
    // The loop runs on after a match, so the last duplicate wins: "at" in {"At":1,"at":2} gives 2.
    // The pointer refers into `object` and lives no longer than it.
    if (equalsIgnoringAsciiCase(name, key)) found = &value;
  }
  return found;
}

std::optional<std::string> textMember(const json& object, std::string_view key) {
  const json* value = member(object, key);
  // A missing key, a null and a value of another type all give nullopt; an empty string is still a
  // value.
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<parsedTime> timeMember(const json& object, std::string_view key) {
  const json* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return parseRfc3339(value->get_ref<const std::string&>());
}

std::string writeJson(const json& value, int indent) {
  std::string out;
  write(out, value, indent, 0);
  return out;
}

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
          } else {
            out += static_cast<char>(c);
          }
      }
      continue;
    }
    const auto decoded = decodeUtf8(text.substr(i));
    if (!decoded) {
      out += "\\ufffd";
      // Moves on by a single byte, so decoding resumes at the next one and each undecodable byte
      // gets its own replacement.
      ++i;
    } else if (decoded->value == 0x2028 || decoded->value == 0x2029) {
      // JSON allows these two line separators as they are, but older JavaScript ends a line at
      // them inside a string literal.
      out += decoded->value == 0x2028 ? "\\u2028" : "\\u2029";
      i += decoded->length;
    } else {
      // Other non-ASCII characters are copied as UTF-8, not escaped.
      out.append(text.substr(i, decoded->length));
      i += decoded->length;
    }
  }
  out += '"';
}

}  // namespace kestro
