/*
 * Describes a pair of dates to the codec as two application-tagged fields, start before end, and
 * builds such a pair from two given dates.
 */
#include "stack/types/time/BACnetDateRange.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetDateRange ::= SEQUENCE { start-date Date, end-date Date }
constinit const Schema BACnetDateRange::kSchema{
    .name = "BACnetDateRange",
    .datatype = Datatype::dateRange,
    .fields = {
        Application<&BACnetDateRange::startDate_>("StartDate", "Failed to decode start date",
                                                  "Failed to encode start date")
            .ApplicationOnly("BACnetDateRange start-date is not application-tagged"),
        Application<&BACnetDateRange::endDate_>("EndDate", "Failed to decode end date", "Failed to encode end date")
            .ApplicationOnly("BACnetDateRange end-date is not application-tagged"),
    }};

// Both dates are copied before the check, so a range built from an invalid date still holds it. A
// constructor cannot return the failure, so the caller has to ask for the validity.
BACnetDateRange::BACnetDateRange(const BACnetPrimitiveDATE& startDate, const BACnetPrimitiveDATE& endDate)
    : startDate_(startDate), endDate_(endDate) {
  if (!Revalidate()) Log().Error("Failed to set date range");
}

}  // namespace QVRBACnetStack
