#pragma once

// Inline icons and status indicators. The page's scripts build the same markup, so the two must agree.

#include <string>
#include <string_view>

// An svg element stroked in the current text colour; empty for an unknown name.
std::string Icon(std::string_view name, std::string_view extraClasses = {});

// The icon of "pass", "warn" or "fail"; any other state counts as information.
std::string IconForState(std::string_view state, std::string_view extraClasses);

// The state's coloured icon and a word, which the caller has escaped.
std::string StatusPill(std::string_view state, const std::string& wordHtml);
