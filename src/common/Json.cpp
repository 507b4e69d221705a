/*
 * Builds JSON as text from the inside out. `JsonString` makes literals, the append functions join
 * finished values with commas, and the wrappers add the brackets. Only strings and keys are
 * escaped; values go in as they are.
 */
#include "common/Json.h"

#include <algorithm>

#include "common/Text.h"

namespace {

void AppendAscii(std::string& literal, char character) {
  switch (character) {
    case '\t':
      literal += "\\t";
      return;
    case '\n':
      literal += "\\n";
      return;
    case '\r':
      literal += "\\r";
      return;
    case '"':
    case '\\':
      literal += '\\';
      literal += character;
      return;
  }
  if (character < 0x20 || character == 0x7F) {
    literal += Format("\\u%04x", character);
  } else {
    literal += character;
  }
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string literal = "\"";
  while (!text.empty()) {
    const size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      literal += "\\ufffd";
    } else if (length == 1) {
      AppendAscii(literal, text.front());
    } else {
      literal += text.substr(0, length);
    }
    // An invalid octet has length 0 but must still be passed, or the loop would not end.
    text.remove_prefix(std::max<size_t>(length, 1));
  }
  literal += '"';
  return literal;
}

std::string JsonBool(bool value) { return value ? "true" : "false"; }

std::string& JsonAppendField(std::string& members, std::string_view key, std::string_view value) {
  return JsonAppend(members, JsonString(key)).append(":").append(value);
}

std::string& JsonAppend(std::string& elements, std::string_view value) {
  // Empty text means that no element came before: adding 1 and then 2 gives "1,2".
  if (!elements.empty()) elements += ',';
  return elements.append(value);
}

std::string JsonObject(std::string_view members) { return std::string("{").append(members).append("}"); }

std::string JsonArray(std::string_view elements) { return std::string("[").append(elements).append("]"); }

std::string JsonObjectOf(std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  std::string members;
  for (const auto& [key, value] : fields) JsonAppendField(members, key, value);
  return JsonObject(members);
}
