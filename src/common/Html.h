#pragma once

#include <string>
#include <string_view>

/// Text made safe as element content and as the value of a double-quoted attribute.
std::string HtmlEscape(std::string_view text);

/// The hidden paragraph from which the page's script takes an area's state line.
std::string AreaStateHtml(std::string_view tone, std::string_view message);
