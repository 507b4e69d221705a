#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "stack/encoding/codec/BoundField.h"
#include "stack/encoding/codec/Schema.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"

#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"
#include "stack/services/errors/BACnetErrorBase.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using Choices = std::vector<int>;

// The choices for which a factory makes a message. Each message must be empty and know its choice.
template <class Service, class Factory>
Choices ChoicesMadeBy(Factory factory) {
  Choices choices;
  for (int choice = 0; choice <= UINT8_MAX; ++choice) {
    const auto message = factory(static_cast<Service>(choice));
    if (!message) continue;
    choices.push_back(choice);
    EXPECT_EQ(static_cast<int>(message->GetServiceChoice()), choice);
    // GetEventInformation alone, which may have no parameters, is complete while it is empty.
    if (choice != static_cast<int>(ConfirmedService::getEventInformation)) {
      EXPECT_EQ(Encoded(*message), "abort 0") << choice;
    }
  }
  return choices;
}

TEST(ServiceFactories, UnconfirmedRequests) {
  EXPECT_EQ(ChoicesMadeBy<UnconfirmedService>(BACnetUnconfirmedServiceRequest::BACnetUnconfirmedRequestFactory),
            (Choices{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14}));
}

TEST(ServiceFactories, ConfirmedRequests) {
  const auto make = [](ConfirmedService choice) {
    bool unsupported = true;
    auto request = BACnetConfirmedServiceRequest::BACnetConfirmedRequestFactory(choice, &unsupported);
    EXPECT_EQ(unsupported, !request && choice != ConfirmedService::getAlarmSummary);
    return request;
  };
  EXPECT_EQ(ChoicesMadeBy<ConfirmedService>(make),
            (Choices{0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 26, 27, 28, 29, 30, 31}));
}

TEST(ServiceFactories, Acknowledgements) {
  EXPECT_EQ(ChoicesMadeBy<ConfirmedService>(BACnetConfirmedServiceACK::BACnetConfirmedServiceACKFactory),
            (Choices{6, 7, 10, 12, 14, 18, 26, 29, 33, 34}));
}

TEST(ServiceFactories, Errors) {
  const Choices made = ChoicesMadeBy<ConfirmedService>(BACnetErrorBase::BACnetErrorFactory);
  EXPECT_EQ(made, (Choices{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 14, 15, 16, 17,
                           18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31, 32, 33, 34, 127}));
  Choices special;
  for (const int choice : made) {
    const auto error = BACnetErrorBase::BACnetErrorFactory(static_cast<ConfirmedService>(choice));
    if (error->GetDatatype() != Datatype::errorBase) special.push_back(choice);
  }
  EXPECT_EQ(special, (Choices{8, 9, 10, 16, 18, 22, 30, 34}));
}

// A confirmed request that fails to decode is answered with what the failure recorded; with nothing recorded the
// requester would hear nothing. Every truncation and every damaged octet of a request that the hub serves must record
// why it failed.
TEST(ServiceFactories, EveryConfirmedRequestThatFailsToDecodeSaysWhy) {
  const std::pair<ConfirmedService, std::string_view> requests[] = {
      {ConfirmedService::readProperty, "0C 00 00 00 01 19 55 29 00"},
      {ConfirmedService::readPropertyMultiple, "0C 00 00 00 01 1E 09 55 09 4D 1F 0C 00 00 00 02 1E 09 55 19 00 1F"},
      {ConfirmedService::writeProperty, "0C 00 40 00 01 19 55 29 01 3E 44 41 AC 00 00 3F 49 08"},
      {ConfirmedService::writeProperty, "0C 00 00 00 01 19 4D 3E 72 00 41 3F"},
      {ConfirmedService::writePropertyMultiple, "0C 00 00 00 01 1E 09 55 2E 44 41 AC 00 00 2F 39 08 1F"},
      {ConfirmedService::deviceCommunicationControl, "09 05 19 01 2A 00 41"},
      {ConfirmedService::reinitializeDevice, "09 01 1A 00 41"},
      {ConfirmedService::atomicReadFile, "C4 02 80 00 01 0E 31 00 21 1B 0F"},
      {ConfirmedService::atomicReadFile, "C4 02 80 00 01 1E 31 00 21 1B 1F"},
      {ConfirmedService::atomicWriteFile, "C4 02 80 00 01 0E 31 FF 62 AA BB 0F"},
      {ConfirmedService::atomicWriteFile, "C4 02 80 00 01 1E 31 00 21 02 61 AA 60 1F"},
  };
  LogCapture expectedFailures;
  for (const auto& [choice, hex] : requests) {
    const auto request = BACnetConfirmedServiceRequest::BACnetConfirmedRequestFactory(choice);
    ASSERT_NE(request, nullptr);
    const auto expectAnswered = [&](const std::vector<uint8_t>& input) {
      BACnetStackErrorContainer error;
      request->Decode(input, error);
      EXPECT_TRUE(request->IsValid() || error.IsSet()) << ToHex(input);
    };
    const std::vector<uint8_t> whole = Hex(hex);
    for (size_t length = 0; length < whole.size(); ++length) expectAnswered({whole.begin(), whole.begin() + length});
    for (size_t position = 0; position < whole.size(); ++position) {
      for (int flipped = 1; flipped <= UINT8_MAX; ++flipped) {
        std::vector<uint8_t> damaged = whole;
        damaged[position] ^= static_cast<uint8_t>(flipped);
        expectAnswered(damaged);
      }
    }
  }
  expectedFailures.Take();
}

void CollectSchemas(const Schema& schema, BACnetConstructed& owner, std::set<const Schema*>& schemas);

// The item factory that a list's decoder uses.
struct ListItems : BACnetSequenceOfBase {
  using BACnetSequenceOfBase::CreateItem;
};

// The schemas of a member, or of the items of a member that is a list.
void CollectSchemasOf(BACnetObjectBase* member, std::set<const Schema*>& schemas) {
  std::unique_ptr<BACnetObjectBase> item;
  if (const auto* list = dynamic_cast<const BACnetSequenceOfBase*>(member)) {
    item = (list->*&ListItems::CreateItem)();
    member = item.get();
  }
  if (auto* constructed = dynamic_cast<BACnetConstructed*>(member)) {
    CollectSchemas(constructed->GetSchema(), *constructed, schemas);
  }
}

// A value's schema, those whose rows it takes in, and those of its members, arms and list items.
void CollectSchemas(const Schema& schema, BACnetConstructed& owner, std::set<const Schema*>& schemas) {
  if (!schemas.insert(&schema).second) return;
  for (const Field& field : schema.Rows()) {
    if (field.group) CollectSchemas(*field.group, owner, schemas);
    std::unique_ptr<BACnetObjectBase> arm = field.createArm ? field.createArm(0) : nullptr;
    CollectSchemasOf(arm ? arm.get() : field.reach ? BoundField(field, owner).Create() : nullptr, schemas);
  }
}

// Kept fields would be marked valid by a decode of no octets that succeeds; a schema may say only one of the two.
TEST(Schemas, NoneKeepsItsFieldsWhereNoOctetsAreAValue) {
  LogCapture unknownCodes;
  std::set<const Schema*> schemas;
  const auto collect = [&](std::unique_ptr<BACnetObjectBase> value) { CollectSchemasOf(value.get(), schemas); };
  for (int code = 0; code <= UINT8_MAX; ++code) {
    const auto number = static_cast<uint8_t>(code);
    collect(BACnetAbstractSyntaxType::ObjectFactory(Datatype{number}));
    collect(BACnetUnconfirmedServiceRequest::BACnetUnconfirmedRequestFactory(UnconfirmedService{number}));
    collect(BACnetConfirmedServiceRequest::BACnetConfirmedRequestFactory(ConfirmedService{number}));
    collect(BACnetConfirmedServiceACK::BACnetConfirmedServiceACKFactory(ConfirmedService{number}));
    collect(BACnetErrorBase::BACnetErrorFactory(ConfirmedService{number}));
  }
  // Every schema, those of list items included: a property value and a write access specification are kept so.
  const auto isCollected = [&](std::string_view name) {
    return std::ranges::any_of(schemas, [&](const Schema* schema) { return schema->name == name; });
  };
  EXPECT_TRUE(isCollected("BACnetPropertyValue") && isCollected("BACnetWriteAccessSpecification"));
  EXPECT_GT(schemas.size(), 250u);
  for (const Schema* schema : schemas) EXPECT_FALSE(schema->keptWithoutInput && schema->mayBeEmpty) << schema->name;
}

}  // namespace
}  // namespace QVRBACnetStack
