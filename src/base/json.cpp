#include "json.hpp"

#include "bytes.hpp"
#include "text.hpp"

namespace kestro {

namespace {

void write(std::string& out, const json& value, int indent, int depth) {
  const auto newline = [&](int level) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
  };
  switch (value.type()) {
    case json::value_t::string:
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

}  // namespace

json parseJson(std::string_view text) {
  return json::parse(text.begin(), text.end(), nullptr, false);
}

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const json* found = nullptr;
  for (const auto& [name, value] : object.items()) {
    if (equalsIgnoringAsciiCase(name, key)) found = &value;
  }
  return found;
}

std::optional<std::string> textMember(const json& object, std::string_view key) {
  const json* value = member(object, key);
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
      ++i;
    } else if (decoded->value == 0x2028 || decoded->value == 0x2029) {
      out += decoded->value == 0x2028 ? "\\u2028" : "\\u2029";
      i += decoded->length;
    } else {
      out.append(text.substr(i, decoded->length));
      i += decoded->length;
    }
  }
  out += '"';
}

}  // namespace kestro
