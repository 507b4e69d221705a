/*
 * Turns the JSON posted by the feedback dialog into a checked form, and a checked form into the
 * plain text for the service. ReadFeedbackForm bounds the body, parses it, cleans and trims the
 * fields, and only then lets FindFault judge them, so the checks see what would be sent. The
 * caller gets either a form or one refusal, for the first fault found. FeedbackMessageText does no
 * checks of its own and relies on that order.
 */
#include "hub/update/FeedbackForm.h"

#include <algorithm>
#include <optional>

#include "common/Product.h"
#include "common/Text.h"
#include "hub/http/HttpMessage.h"
#include "hub/update/JsonReader.h"

namespace {

// Twice the comment limit and a little more, because escapes lengthen the JSON: 8000 line feeds
// written as \n take 16000 bytes.
constexpr size_t kMaxBodyBytes = 16384;
constexpr size_t kMaxEmailBytes = 254;
constexpr auto kNotFound = std::string_view::npos;

bool IsControl(unsigned char byte) { return byte < ' ' || byte == 0x7F; }

// Every line ends in a line feed, and of the other control characters only the tab stays.
std::string CleanFeedbackText(std::string_view text) {
  std::string clean;
  for (; !text.empty(); text.remove_prefix(1)) {
    // Drops only the CR of a pair; the next turn adds its LF. So "a\r\nb\rc" becomes "a\nb\nc".
    if (text.starts_with("\r\n")) continue;
    const char byte = text.front() == '\r' ? '\n' : text.front();
    if (byte == '\n' || byte == '\t' || !IsControl(byte)) clean += byte;
  }
  return clean;
}

bool IsPlausibleEmailAddress(std::string_view email) {
  if (email.size() > kMaxEmailBytes || std::ranges::any_of(email, IsControl)) return false;
  if (email.find_first_of(" \"(),;<>\\") != kNotFound) return false;
  const size_t at = email.find('@');
  if (at == kNotFound || at == 0 || at != email.rfind('@')) return false;
  const size_t dot = email.find('.', at);
  return dot != kNotFound && dot != at + 1 && dot != email.size() - 1;
}

FeedbackRefusal BadRequest(const char* error, const char* fix) { return {HttpStatus::kBadRequest, error, fix}; }

std::optional<FeedbackRefusal> FindFault(const FeedbackForm& form) {
  constexpr char kPlainTextFix[] = "Keep them under 8000 characters of plain text.";
  if (!form.rating.empty() && form.rating != "up" && form.rating != "down") {
    return BadRequest("the rating must be up, down or empty", R"(Send "rating": "up", "down" or "".)");
  }
  if (form.comment.size() > kMaxFeedbackCommentBytes) return BadRequest("the comments are too long", kPlainTextFix);
  if (form.comment.empty() && form.rating.empty()) {
    return BadRequest("there is nothing to send", "Choose a rating or write a comment first.");
  }
  if (!IsValidUtf8(form.comment)) return BadRequest("the comments are not UTF-8 text", kPlainTextFix);
  if (form.reply && form.email.empty()) {
    return BadRequest("no email address", "Enter an email address so support can reply to you.");
  }
  if (form.reply && !IsPlausibleEmailAddress(form.email)) {
    return BadRequest("that does not look like an email address", R"(Correct it, or untick "I need a response".)");
  }
  return std::nullopt;
}

}  // namespace

std::string TrimWhitespace(std::string_view text) {
  constexpr std::string_view kWhitespace = " \t\r\n";
  const size_t first = text.find_first_not_of(kWhitespace);
  if (first == kNotFound) return {};
  return std::string(text.substr(first, text.find_last_not_of(kWhitespace) - first + 1));
}

std::variant<FeedbackForm, FeedbackRefusal> ReadFeedbackForm(std::string_view body) {
  if (body.size() > kMaxBodyBytes) {
    return FeedbackRefusal{HttpStatus::kContentTooLarge, "the message is too long", "Keep it under 8000 characters."};
  }
  std::optional<JsonMembers> members = ParseJsonObject(body);
  if (!members) return BadRequest("the body is not a JSON object", R"(Send {"message": "..."}.)");

  FeedbackForm form;
  // Cleaning comes before trimming, since a dropped control character can uncover a space at
  // either end. A missing member reads as empty text, because operator[] adds it.
  form.comment = TrimWhitespace(CleanFeedbackText((*members)["message"]));
  form.rating = (*members)["rating"];
  form.reply = (*members)["reply"] == "true";
  // Trimmed but not cleaned, so that a control character inside the address is refused and not
  // quietly dropped.
  if (form.reply) form.email = TrimWhitespace((*members)["email"]);
  form.diagnostics = (*members)["diagnostics"] == "true";
  if (const auto refusal = FindFault(form)) return *refusal;
  return form;
}

std::string FeedbackMessageText(const FeedbackForm& form, const FeedbackSettings& settings) {
  std::string text = Format("%s feedback\n", kProgramDisplayName);
  text += "Rating: " + (form.rating.empty() ? "not given" : "thumbs " + form.rating) + "\n";
  text += "Response requested: " + (form.reply ? "yes, reply to " + form.email : "no") + "\n\n";
  text += form.comment.empty() ? "Comments: none.\n\n" : "Comments:\n" + form.comment + "\n\n";
  // The callback may be unset even when the sender ticked the box; the text then says that
  // diagnostics are not included.
  if (form.diagnostics && settings.diagnosticsText) {
    text += "Diagnostics (the sender ticked \"Include diagnostics\"):\n" + settings.diagnosticsText();
  } else {
    text += "Diagnostics: not included.";
  }
  return TrimWhitespace(text);
}
