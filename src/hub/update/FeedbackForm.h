#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "hub/update/FeedbackSettings.h"

inline constexpr size_t kMaxFeedbackCommentBytes = 8000;

// Why a message was not taken: the status to answer, a lower-case phrase, and a sentence on what to do.
struct FeedbackRefusal {
  int status = 0;
  std::string error;
  std::string fix;
};

// What the sender filled in, cleaned and checked.
struct FeedbackForm {
  std::string comment;
  std::string rating;  // "up", "down" or empty.
  bool reply = false;
  std::string email;  // Empty unless a reply is asked for.
  bool diagnostics = false;
};

// Without leading and trailing spaces, tabs, CRs and LFs. Other control characters stay, for the checks to find.
std::string TrimWhitespace(std::string_view text);

// Reads the JSON that the feedback dialog posts.
std::variant<FeedbackForm, FeedbackRefusal> ReadFeedbackForm(std::string_view body);

// The plain text that goes to the service.
std::string FeedbackMessageText(const FeedbackForm& form, const FeedbackSettings& settings);
