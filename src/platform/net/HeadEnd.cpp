/*
 * Finds the end of a request head with a state that outlasts each call, so that a head split
 * across reads ends at the same octet as one that comes whole.
 */
#include "platform/net/HeadEnd.h"

size_t HeadEnd::Take(std::span<const uint8_t> octets) {
  if (HasEnded()) return 0;
  for (size_t at = 0; at < octets.size();) {
    const uint8_t octet = octets[at++];
    if (octet == '\n') {
      // In "A\r\n\r\n" the first line feed gives `atLineStart`, the CR `afterCr`, and the second
      // line feed ends the head: 5 is returned.
      state_ = state_ == State::inLine ? State::atLineStart : State::ended;
      if (HasEnded()) return at;
    } else {
      // A second CR makes the line non-empty, so "\r\r\n" ends no head.
      state_ = octet == '\r' && state_ == State::atLineStart ? State::afterCr : State::inLine;
    }
  }
  return octets.size();
}

size_t HeadEnd::Take(std::string_view octets) {
  return Take(std::span(reinterpret_cast<const uint8_t*>(octets.data()), octets.size()));
}

size_t HeadEnd::EmptyLinesBefore(std::string_view octets) {
  // A CR still without its line feed is not counted.
  size_t start = 0;
  while (octets.substr(start, 2) == "\r\n" || octets.substr(start, 1) == "\n") start += octets[start] == '\r' ? 2 : 1;
  return start;
}

bool HeadEnd::CanBeginRequest(std::string_view octets) {
  if (octets.empty()) return true;
  const unsigned char first = octets.front();
  return (first > ' ' && first < 0x7F) || first == '\r' || first == '\n';
}

size_t HeadEnd::Find(std::string_view octets) {
  const size_t start = EmptyLinesBefore(octets);
  HeadEnd end;
  // Counted from `start`: "\nA\n\n" gives 1 + 3 = 4.
  const size_t length = end.Take(octets.substr(start));
  return end.HasEnded() ? start + length : std::string_view::npos;
}

std::optional<HeadEnd::Line> HeadEnd::NextLine(std::string_view octets, size_t& position) {
  // With `position` already npos this finds nothing, so a further call is harmless.
  const size_t end = octets.find('\n', position);
  if (end == octets.npos) {
    position = octets.npos;
    return std::nullopt;
  }
  Line line{octets.substr(position, end - position), position, end + 1};
  if (line.text.ends_with('\r')) line.text.remove_suffix(1);
  position = line.end;
  return line;
}
