#pragma once

#include "stack/encoding/codec/Schema.h"

namespace QVRBACnetStack {
inline namespace codec {

// What fills the "%u" of a schema's text.
struct Numbers {
  uint64_t value = 0;
  uint64_t index = 0;
};

// Writes a schema's texts as lines of one method of the schema's class.
class Reporter {
 public:
  // `className` names another class than the schema's, as the one whose method writes the lines.
  Reporter(const Schema& schema, const char* method, const char* className = nullptr)
      : schema_(schema), method_(method), className_(className ? className : schema.name) {}

  Failed Say(const char* text, Numbers numbers = {}) const { return Write(text, "", numbers); }
  // The row's own line, else `prefix` and its log name, else the schema's line for all rows.
  Failed SayOfField(const char* own, const char* prefix, const char* logName, const char* general,
                    Numbers numbers = {}) const;
  // The line, and the refusal's reason or else `usual`.
  Failed Refuse(const Refusal& refusal, Reason usual, BACnetStackErrorContainer& error, Numbers numbers = {}) const;

 private:
  Failed Write(const char* text, const char* suffix, Numbers numbers) const;

  const Schema& schema_;
  const char* method_;
  const char* className_;
};

void Record(Reason reason, BACnetStackErrorContainer& error);

}  // namespace codec
}  // namespace QVRBACnetStack
