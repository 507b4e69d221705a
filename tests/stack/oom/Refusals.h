// Refusals made while the log holds its lines, as a decoding that may be tried another way holds them: the line that a
// refusal writes is then kept in memory, and with that memory failing it is written at once. A refusal answers and
// leaves the value as it does with no failure.

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/oom/Samples.h"
#include "stack/oom/Sweep.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {

template <class T>
std::string ShownBy(const T& value) {
  return (value.IsValid() ? "valid " : "invalid ") + ToHex(EncodingOf(value)) + " " + MarksOf(value);
}

template <class T>
std::string ShownBy(const std::optional<T>& value) {
  return value ? ShownBy(*value) : "none";
}

// Each of `calls`, on a value that `prepare` made, runs under a hold of its own, whose memory its line is the first to
// ask for. Each answers a number (its flag, a count, whether a pointer is null), and together they leave the value as
// they do with no failure, whatever memory a held line could not have.
template <class T>
using Calls = std::vector<std::function<int64_t(T&)>>;

template <class T>
std::string AnswersOf(T& value, const Calls<T>& calls) {
  std::string answers;
  for (const auto& call : calls) {
    int64_t answer = 0;
    {
      const HeldLogLines held;
      answer = call(value);
    }
    const FailingAllocator::Pause pause;
    answers += std::to_string(answer) + " ";
  }
  return answers;
}

template <class T>
Operation Refusal(std::string name, std::function<void(T&)> prepare, Calls<T> calls) {
  std::string whole;
  {
    T value;
    prepare(value);
    whole = AnswersOf(value, calls);
    whole += ShownBy(value);
  }
  return {std::move(name), [prepare, calls, whole] {
            auto value = std::make_shared<T>();
            prepare(*value);
            auto answers = std::make_shared<std::string>();
            return Trial{[=] { *answers = AnswersOf(*value, calls); },
                         [=]() -> std::string {
                           const std::string shown = *answers + ShownBy(*value);
                           return shown == whole ? "" : "answered and left " + shown + " where it gives " + whole;
                         }};
          }};
}

template <class T>
Operation Refusal(std::string name, Calls<T> calls) {
  return Refusal<T>(
      std::move(name), [](T&) {}, std::move(calls));
}

// A value made by a constructor that refuses its arguments: as it is made with no failure.
template <class T>
Operation RefusedConstruction(std::string name, std::function<std::optional<T>()> make) {
  return Refusal<std::optional<T>>(std::move(name), {[make](std::optional<T>& value) -> int64_t {
                                     value = make();
                                     return value->IsValid();
                                   }});
}

}  // namespace QVRBACnetStack::OutOfMemorySweep
