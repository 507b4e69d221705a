#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stack/encoding/Octets.h"

// The text forms in which values cross the stack's API. A refusal is logged, and answers false or 0.
namespace QVRBACnetStack::BACnetStackCommon {

// Writes the value in the fewest octets, most significant first, and answers their count.
size_t ConvertUIntToByteArray(uint32_t value, MutableOctets output);

// "x0aff"
bool OctstringToString(Octets octets, std::string& text);
bool StringToOctstring(std::string_view text, MutableOctets output, size_t& count);

// "b1011", of at most `capacity` bits.
bool StringToBitstring(std::string_view text, std::vector<bool>& bits, size_t capacity);

// "2024-05-17 (5)" and "23:59:59.99" to the octets of a Date and a Time; 255 leaves a field unspecified.
bool StringToDate(std::string_view text, uint8_t& year, uint8_t& month, uint8_t& day, uint8_t& weekday);
bool StringToTime(std::string_view text, uint8_t& hour, uint8_t& minute, uint8_t& second, uint8_t& hundredths);

}  // namespace QVRBACnetStack::BACnetStackCommon
