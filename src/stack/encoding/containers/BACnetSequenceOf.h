#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "stack/encoding/BACnetObjectBase.h"

namespace QVRBACnetStack {

class BACnetPrimitiveBase;
struct FailureContext;
enum class AccessEvent : uint32_t;
template <class Enum, class Derived>
class BACnetEnumeration;

// All of BACnetSequenceOf that does not depend on the class of the elements.
class BACnetSequenceOfBase : public BACnetObjectBase {
 public:
  // The limit of decoding; inserting has none.
  static constexpr size_t kMaxElements = 4096;

  size_t GetSize() const { return items_.size(); }
  bool IsEmpty() const { return items_.empty(); }
  // Null beyond the end.
  const BACnetObjectBase* GetItemAt(size_t index) const { return At(index); }

  // Reads elements up to a closing tag or the end. The answer 0 with a valid list is an empty list.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  Datatype GetDatatype() const override { return Datatype::sequenceOf; }
  size_t GetMinimumMemoryCount() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  bool IsValid() const override;
  // Leaves an empty list, which is valid.
  void Reset() override;
  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 protected:
  using Items = std::vector<std::unique_ptr<BACnetObjectBase>>;

  BACnetSequenceOfBase();
  // When memory runs out the copy is empty and invalid.
  BACnetSequenceOfBase(const BACnetSequenceOfBase& other);
  BACnetSequenceOfBase& operator=(const BACnetSequenceOfBase& other);
  BACnetSequenceOfBase(BACnetSequenceOfBase&&) noexcept;
  BACnetSequenceOfBase& operator=(BACnetSequenceOfBase&&) noexcept;
  ~BACnetSequenceOfBase() override;

  BACnetObjectBase* At(size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
  // Takes the item only when it answers true.
  bool Append(std::unique_ptr<BACnetObjectBase>&& item);
  // For a decoder. The first applies kMaxElements; the second leaves the list empty and invalid, and answers 0.
  bool AppendDecoded(std::unique_ptr<BACnetObjectBase> item, const FailureContext& here);
  size_t Discard();

  // Null when memory runs out.
  virtual std::unique_ptr<BACnetObjectBase> CreateItem() const = 0;
  virtual bool RefusesContextTags() const = 0;

  Items items_;

 private:
  size_t DecodeItem(Octets input, BACnetStackErrorContainer& error);
};

// SEQUENCE OF T: a list that owns its elements. The tags around it are the business of the value that holds it.
template <class T>
class BACnetSequenceOf : public BACnetSequenceOfBase {
 public:
  template <class Element>
  class Iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    explicit Iterator(const std::unique_ptr<BACnetObjectBase>* position) : position_(position) {}

    Element& operator*() const { return static_cast<Element&>(**position_); }
    Element* operator->() const { return &**this; }
    Iterator& operator++() { return *this = Iterator(position_ + 1); }
    Iterator operator++(int) { return Iterator(position_++); }
    bool operator==(const Iterator&) const = default;

   private:
    const std::unique_ptr<BACnetObjectBase>* position_ = nullptr;
  };

  // Null beyond the end.
  const T* GetObjectAt(size_t index) const { return static_cast<const T*>(At(index)); }
  T* GetObjectAt(size_t index) { return static_cast<T*>(At(index)); }
  // Both append, and make the list valid. False for null, or when memory runs out; a refused element stays the
  // caller's.
  bool InsertObjectAndTakeControl(std::unique_ptr<T>&& element) {
    std::unique_ptr<BACnetObjectBase> item(element.release());
    if (Append(std::move(item))) return true;
    element.reset(static_cast<T*>(item.release()));
    return false;
  }
  // Refuses, with no change, an element that its arguments did not make valid, as when memory runs out for what it
  // holds.
  template <class... Arguments>
  bool Emplace(Arguments&&... arguments) {
    std::unique_ptr<T> element = TryMake<T>(std::forward<Arguments>(arguments)...);
    if (!element || (sizeof...(Arguments) > 0 && !element->IsValid())) return false;
    return Append(std::move(element));
  }

  auto begin() const { return Iterator<const T>(items_.data()); }
  auto end() const { return Iterator<const T>(items_.data() + items_.size()); }
  auto begin() { return Iterator<T>(items_.data()); }
  auto end() { return Iterator<T>(items_.data() + items_.size()); }

  std::unique_ptr<BACnetObjectBase> Clone() const override {
    return std::unique_ptr<BACnetObjectBase>(new (std::nothrow) BACnetSequenceOf(*this));
  }

 private:
  std::unique_ptr<BACnetObjectBase> CreateItem() const override {
    return std::unique_ptr<BACnetObjectBase>(new (std::nothrow) T());
  }

  // Primitives stand in a list under their application tags; only a list of access events tolerates context tags.
  bool RefusesContextTags() const override {
    return std::is_base_of_v<BACnetPrimitiveBase, T> && !std::is_same_v<T, BACnetEnumeration<AccessEvent, void>>;
  }
};

}  // namespace QVRBACnetStack
