/*
 * Sets a status flags field on behalf of an arm, and writes the list [2] that ends some arms, item
 * by item between its opening and closing tags.
 */
#include "stack/types/events/ParameterFields.h"

namespace QVRBACnetStack {

bool AssignStatusFlags(BACnetConstructed& arm, BACnetStatusFlags& field, std::initializer_list<bool> flags,
                       const char* name, const LogSite& site) {
  const bool isSet = field.SetValue(flags);
  if (!isSet) site.Error("failed to set the %s values", name);
  // Runs after a failed set too, so that the arm's validity matches whatever the field now holds.
  arm.Revalidate();
  return isSet;
}

bool WriteTrailingList(const BACnetSequenceOfBase& list, FieldWriter& writer, const Schema& schema,
                       const char* itemNotEncoded) {
  const Reporter report(schema, "Encode");
  if (!writer.WriteOpening(kTrailingListTag)) return report.Say("Failed to encode opening tag");
  for (size_t index = 0; index < list.GetSize(); ++index) {
    // The index counts from zero, so a failure in the third item is reported as 2.
    if (!writer.Write(*list.GetItemAt(index))) return report.Say(itemNotEncoded, {index});
  }
  if (!writer.WriteClosing(kTrailingListTag)) return report.Say("Failed to encode closing tag");
  return true;
}

}  // namespace QVRBACnetStack
