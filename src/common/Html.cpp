/*
 * Escapes text for HTML and builds a state paragraph from two escaped values.
 */
#include "common/Html.h"

// One pass over the input, so added ampersands are not escaped again; text escaped beforehand is,
// and "&lt;" becomes "&amp;lt;".
std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char character : text) {
    switch (character) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += character;
    }
  }
  return escaped;
}

std::string AreaStateHtml(std::string_view tone, std::string_view message) {
  return "<p class=\"hide\" data-area-state data-tone=\"" + HtmlEscape(tone) + "\">" + HtmlEscape(message) + "</p>\n";
}
