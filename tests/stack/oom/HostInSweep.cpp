/*
 * Swaps the host's callbacks in a BACnetStackCallbacks table for closures that hold a
 * FailingAllocator::Pause for as long as the original callback runs. RunInHost hands the listed
 * entries of the table to RunsInHost one at a time, and that template moves the original into the
 * closure, so the table goes on owning it. The call belongs after the host has set its callbacks
 * and before the trial starts, since an entry assigned later replaces its wrapper and runs without
 * the pause.
 */
#include "stack/oom/HostInSweep.h"

#include "allocator/FailingAllocator.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

// The fake host's own bookkeeping is no part of the stack: its callbacks run with every allocation succeeding.
template <class Entry>
void RunsInHost(Entry& entry) {
  // An empty entry stays empty. Wrapped, it would test as set, and the stack would call through to
  // a function that is not there.
  if (!entry) return;
  // The capture takes the original out of the entry before the assignment puts the closure in its
  // place. The return type decltype(auto) passes on exactly what the callback returns, void
  // included.
  entry = [inner = std::move(entry)](auto&&... arguments) -> decltype(auto) {
    // The pause ends with this scope, also when the callback throws, so the stack's next
    // allocation can fail again.
    const FailingAllocator::Pause pause;
    return inner(std::forward<decltype(arguments)>(arguments)...);
  };
}

}  // namespace

// The entries are named by hand, so a callback added to the table needs a line here too; without
// one its own allocations would be counted and failed as if they were the stack's.
void RunInHost(BACnetStackCallbacks& callbacks) {
  RunsInHost(callbacks.CallbackReceiveMessageForPort);
  RunsInHost(callbacks.CallbackSendMessageForPort);
  RunsInHost(callbacks.CallbackGetSystemTime);
  RunsInHost(callbacks.CallbackGetSystemTimeMilliseconds);
  RunsInHost(callbacks.CallbackSetSystemTime);
  RunsInHost(callbacks.CallbackGetPropertyBitString);
  RunsInHost(callbacks.CallbackGetPropertyBool);
  RunsInHost(callbacks.CallbackGetPropertyCharString);
  RunsInHost(callbacks.CallbackGetPropertyDate);
  RunsInHost(callbacks.CallbackGetPropertyDouble);
  RunsInHost(callbacks.CallbackGetPropertyEnum);
  RunsInHost(callbacks.CallbackGetPropertyOctetString);
  RunsInHost(callbacks.CallbackGetPropertyInt);
  RunsInHost(callbacks.CallbackGetPropertyReal);
  RunsInHost(callbacks.CallbackGetPropertyTime);
  RunsInHost(callbacks.CallbackGetPropertyUInt);
  RunsInHost(callbacks.CallbackGetPropertyObjectIdentifier);
  RunsInHost(callbacks.CallbackGetPropertyLightingCommand);
  RunsInHost(callbacks.CallbackGetPropertyAuthenticationFactorFormat);
  RunsInHost(callbacks.CallbackGetListOfEnumerations);
  RunsInHost(callbacks.CallbackGetListElevatorGroupLandingCallStatus);
  RunsInHost(callbacks.CallbackGetSequenceLiftAssignedLandingCall);
  RunsInHost(callbacks.CallbackGetSequenceLiftRegisteredCarCall);
  RunsInHost(callbacks.CallbackGetSequenceLiftLandingDoorStatus);
  RunsInHost(callbacks.CallbackSetPropertyBitString);
  RunsInHost(callbacks.CallbackSetPropertyBool);
  RunsInHost(callbacks.CallbackSetPropertyCharString);
  RunsInHost(callbacks.CallbackSetPropertyDate);
  RunsInHost(callbacks.CallbackSetPropertyDouble);
  RunsInHost(callbacks.CallbackSetPropertyEnum);
  RunsInHost(callbacks.CallbackSetPropertyOctetString);
  RunsInHost(callbacks.CallbackSetPropertyInt);
  RunsInHost(callbacks.CallbackSetPropertyReal);
  RunsInHost(callbacks.CallbackSetPropertyTime);
  RunsInHost(callbacks.CallbackSetPropertyUInt);
  RunsInHost(callbacks.CallbackSetPropertyObjectIdentifier);
  RunsInHost(callbacks.CallbackSetPropertyLightingCommand);
  RunsInHost(callbacks.CallbackSetPropertyNull);
  RunsInHost(callbacks.CallbackSetElevatorGroupLandingCallControl);
  RunsInHost(callbacks.CallbackCreateObject);
  RunsInHost(callbacks.CallbackDeleteObject);
  RunsInHost(callbacks.CallbackReinitializeDevice);
  RunsInHost(callbacks.CallbackDeviceCommunicationControl);
  RunsInHost(callbacks.CallbackLifeSafetyOperation);
  RunsInHost(callbacks.CallbackAcknowledgeAlarm);
  RunsInHost(callbacks.CallbackReadFile);
  RunsInHost(callbacks.CallbackWriteFile);
  RunsInHost(callbacks.CallbackReadFileRecord);
  RunsInHost(callbacks.CallbackWriteFileRecord);
  RunsInHost(callbacks.CallbackPrepareBackup);
  RunsInHost(callbacks.CallbackCompleteBackup);
  RunsInHost(callbacks.CallbackPrepareRestore);
  RunsInHost(callbacks.CallbackCompleteRestore);
  RunsInHost(callbacks.CallbackNetworkPortCommand);
  RunsInHost(callbacks.CallbackValidateNetworkPortChanges);
  RunsInHost(callbacks.CallbackInitiateWebsocket);
  RunsInHost(callbacks.CallbackDisconnectWebsocket);
  RunsInHost(callbacks.CallbackSCStartListening);
  RunsInHost(callbacks.CallbackSCStopListening);
  RunsInHost(callbacks.CallbackBACnetSCStateChange);
}

}  // namespace QVRBACnetStack::OutOfMemorySweep
