#include <gtest/gtest.h>

#include <vector>

#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"
#include "stack/services/errors/BACnetErrorBase.h"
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

}  // namespace
}  // namespace QVRBACnetStack
