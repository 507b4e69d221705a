#pragma once

#include <array>
#include <functional>

#include "stack/application/client/ClientRequest.h"
#include "stack/application/client/RemoteFileProcedureValues.h"

namespace QVRBACnetStack {

class BACnetInterface;
class BACnetPDU;
struct BACnetStackCallbacks;

// What a procedure keeps of an answer until the tick comes to it.
struct RemoteFileAnswer {
  enum class Code : uint8_t { simpleAck = 1, complexAck, error, reject, abort, timeout };

  // Nothing for an APDU that is no answer.
  static std::optional<RemoteFileAnswer> Of(const BACnetPDU& apdu);
  static RemoteFileAnswer Aborted(AbortReason reason);

  Code code{};
  RemoteFileProcedureError error = {};
  std::vector<uint8_t> data = {};         // an encoded property value, or octets of a file
  std::optional<int32_t> fileStart = {};  // only with octets of a file
  bool endOfFile = false;
};

// One conversation that replaces a certificate of a remote BACnet/SC device (clause 19.8), one request at a time:
//
//   renewal   read references, [generate,] read signing request, await certificate, write, set size, reinitialize
//   issuer    read references, find the issuer to keep,                             [write,] set size, reinitialize
class RemoteFileProcedure {
 public:
  using Kind = RemoteFileProcedureKind;
  using State = RemoteFileProcedureState;
  using Result = RemoteFileProcedureEvent::Result;
  using Report = std::function<void(State state, Result result, RemoteFileProcedureError error)>;

  RemoteFileProcedure(RemoteFileProcedureOrder order, Report report)
      : order_(std::move(order)), report_(std::move(report)) {}

  // Does what is due, and answers whether anything was.
  bool Run(BACnetInterface& stack);
  bool HasEnded() const { return wait_ == Wait::ended; }

  bool IsAwaitedAnswer(const SentConfirmedRequestKey& request) const;
  void TakeAnswer(RemoteFileAnswer answer);

  bool AwaitsCertificate() const { return wait_ == Wait::certificate; }
  Octets GetSigningRequest() const { return fileData_; }
  // False unless one is awaited. An empty one fails the procedure.
  bool SupplyCertificate(Octets certificate);

 private:
  // What the procedure waits for.
  enum class Wait : uint8_t { nothing, answer, poll, certificate, ended };

  void SendStep(BACnetInterface& stack);
  SentRequest SendRequest(BACnetInterface& stack) const;
  PropertyId GetReferenceToRead() const;
  Octets GetChunkToWrite() const;

  void HandleAnswer(const RemoteFileAnswer& answer, const BACnetStackCallbacks& callbacks);
  void HandleRefusal(const RemoteFileAnswer& answer);
  // Each answers false when the answer is not the one that its state expects.
  bool HandleAck(const RemoteFileAnswer& answer, const BACnetStackCallbacks& callbacks);
  bool TakeRenewalReference(std::span<const uint32_t> files);
  bool TakeIssuerReference(std::span<const uint32_t> files);
  bool TakeCommand(Octets value, const BACnetStackCallbacks& callbacks);
  bool TakeChunk(const RemoteFileAnswer& answer);
  void CompareIssuer();
  void ReadSecondIssuer();
  void NoteChunkWritten();
  void TakeCertificate();

  // Reports the state as done, and begins the next at the start of its file.
  void Enter(State next);
  void RewindFile();
  bool HasWrittenCertificate() const;
  // After a clean-up, where the remote port may hold half a change.
  void Fail(RemoteFileProcedureError error, bool cleanUp = false);
  void End(State state, Result result, RemoteFileProcedureError error = {});

  RemoteFileProcedureOrder order_;
  Report report_;
  State state_ = State::readReferences;
  Wait wait_ = Wait::nothing;
  SentConfirmedRequestKey request_;  // while its answer is awaited
  std::optional<RemoteFileAnswer> answer_;

  // The remote port's File objects
  bool firstReferenceRead_ = false;
  std::array<uint32_t, 2> issuerFiles_{};
  size_t comparedIssuer_ = 0;
  uint32_t signingRequestFile_ = 0;
  uint32_t targetFile_ = 0;

  size_t filePosition_ = 0;
  std::vector<uint8_t> fileData_;

  bool commandWritten_ = false;
  uint32_t polls_ = 0;
  uint64_t pollDeadline_ = 0;

  // What the clean-up is for
  State failedState_{};
  RemoteFileProcedureError failure_;
};

}  // namespace QVRBACnetStack
