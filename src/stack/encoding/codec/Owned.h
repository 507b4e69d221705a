#pragma once

#include <memory>
#include <optional>

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
inline namespace codec {
struct Schema;
}

// The untyped part of Owned.
class OwnedValue {
 public:
  OwnedValue() = default;
  // When memory runs out the copy is empty.
  OwnedValue(const OwnedValue& other) { *this = other; }
  OwnedValue& operator=(const OwnedValue& other);
  OwnedValue(OwnedValue&&) noexcept = default;
  OwnedValue& operator=(OwnedValue&&) noexcept = default;

  explicit operator bool() const { return value_ != nullptr; }
  void reset() { value_.reset(); }
  // The value must be of the class that the Owned names. Handed the value it holds, it changes nothing.
  void Adopt(std::unique_ptr<BACnetObjectBase> value) { TakeOver(value_, std::move(value)); }

  // While a value's Clone copies it, a member whose value cannot be cloned writes that value's line (its schema's
  // `copyFailed`, as its `copiedBy`) rather than one of its own; given the value being copied, the line of the member's
  // row where it has one (OnCopyFailed), also for an item of a list. A copy made outside a Clone names the method that
  // it serves by its place, and the line reports there. The innermost copy counts.
  class CopyOf {
   public:
    explicit CopyOf(const Schema& owner, const ICodable* source = nullptr) noexcept
        : outer_(current_), owner_(&owner), source_(source) {
      current_ = this;
    }
    explicit CopyOf(LogSite site) noexcept : outer_(current_), site_(site) { current_ = this; }
    CopyOf(const CopyOf&) = delete;
    CopyOf& operator=(const CopyOf&) = delete;
    ~CopyOf() { current_ = outer_; }

    // Whether a row's own line told a failure, which then needs no other.
    bool HasToldRowLine() const { return hasToldRowLine_; }

    // For a list whose item `index` cannot be copied: true when the copy being made wrote the line of the list's row.
    static bool TellItemNotCopied(const BACnetObjectBase& list, size_t index);

   private:
    friend class OwnedValue;
    // The line of the row that holds `value` in the source, where it has one.
    bool TellByRow(const BACnetObjectBase& value, size_t index) const;

    inline static thread_local const CopyOf* current_ = nullptr;
    const CopyOf* outer_;
    const Schema* owner_ = nullptr;
    const ICodable* source_ = nullptr;
    std::optional<LogSite> site_;
    mutable bool hasToldRowLine_ = false;
  };

 protected:
  std::unique_ptr<BACnetObjectBase> value_;
};

// A std::unique_ptr to a value that is copied with its owner, so that the owner needs no copy operations of its own.
template <class T>
class Owned : public OwnedValue {
 public:
  template <class Derived>
  requires std::is_convertible_v<Derived*, T*> Owned& operator=(std::unique_ptr<Derived> value) {
    TakeOver(value_, std::move(value));
    return *this;
  }

  T* get() const { return static_cast<T*>(value_.get()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  std::unique_ptr<T> Take() { return std::unique_ptr<T>(static_cast<T*>(value_.release())); }
};

}  // namespace QVRBACnetStack
