#pragma once

#include <string_view>
#include <utility>

namespace QVRLog {

// Marks what this thread logs while it lives as driven by a peer's input: a received frame or request, and all that
// it sets off. Once the program has asked for it, such lines are limited: of each kind, each minute's first and a few
// lines of other texts are written in full, and then how many more came and from whom. Opening one costs a few
// pointers, so the tick opens one for every frame it takes.
class PeerDrivenLogLines {
 public:
  PeerDrivenLogLines() : outer_(current_) { current_ = this; }
  // The sender's name must outlive the mark.
  explicit PeerDrivenLogLines(std::string_view sender) : PeerDrivenLogLines() { sender_ = sender; }
  PeerDrivenLogLines(const PeerDrivenLogLines&) = delete;
  PeerDrivenLogLines& operator=(const PeerDrivenLogLines&) = delete;
  ~PeerDrivenLogLines() { current_ = outer_; }

  // Names who sent what the innermost mark is for, once that is known; does nothing outside a mark. Only the view is
  // kept, so that naming costs the receive step nothing: the name must outlive the mark.
  static void NameSender(std::string_view sender) {
    if (current_) current_->sender_ = sender;
  }
  static bool IsOpen() { return current_ != nullptr; }
  // Who sent it, as far as the marks say: the innermost that names one; empty when none does.
  static std::string_view Sender();

 private:
  friend class UnlimitedLogLines;

  inline static thread_local PeerDrivenLogLines* current_ = nullptr;
  PeerDrivenLogLines* outer_;
  std::string_view sender_;
};

// Marks what this thread logs while it lives as the record of an event, written in full however often it comes, even
// while a peer's frame is handled: a device's join or refused Connect-Request belongs to the connection log's audit
// trail, and a change of the hub's certificates is never only counted.
class UnlimitedLogLines {
 public:
  UnlimitedLogLines() : outer_(std::exchange(PeerDrivenLogLines::current_, nullptr)) {}
  UnlimitedLogLines(const UnlimitedLogLines&) = delete;
  UnlimitedLogLines& operator=(const UnlimitedLogLines&) = delete;
  ~UnlimitedLogLines() { PeerDrivenLogLines::current_ = outer_; }

 private:
  PeerDrivenLogLines* outer_;
};

}  // namespace QVRLog
