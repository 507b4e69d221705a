/*
 * Drives the replacement or removal of a certificate on a remote device as a state machine with
 * one request outstanding at a time. Run is the engine: it takes a stored answer or a supplied
 * certificate, lets the handlers move `state_`, and then sends whatever the new state calls for.
 * TakeAnswer and SupplyCertificate only store their input and clear `wait_`; the work happens at
 * the next Run. Handlers that leave `wait_` at nothing thereby ask for another request. Failures
 * go through Fail, which either ends the procedure or first has the remote port discard its
 * pending changes.
 */
#include "stack/application/client/RemoteFileProcedure.h"

#include "stack/apdu/Pdus.h"
#include "stack/api/BACnetInterface.h"
#include "stack/application/client/PropertyArrays.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"
#include "stack/services/errors/BACnetErrorBase.h"
#include "stack/services/files/BACnetAtomicReadFileACK.h"
#include "stack/services/properties/BACnetReadPropertyACK.h"
#include "stack/transaction/BACnetStackSentConfirmedRequests.h"

namespace QVRBACnetStack {
namespace {

using Code = RemoteFileAnswer::Code;
using Failure = RemoteFileProcedureError;

// With its headers a chunk fits an APDU of 480 octets.
constexpr size_t kChunkLength = 384;
// Bounds the memory that a remote file can claim. At 384 octets a chunk, a file of this size takes
// 171 reads.
constexpr size_t kMaxFileLength = 65536;
// An encoded object identifier takes 5 octets, so this holds a list of 51.
constexpr size_t kMaxValueLength = 256;
// With one second between polls, a signing request gets about two minutes to appear.
constexpr uint32_t kMaxPolls = 120;
constexpr uint64_t kPollSeconds = 1;
constexpr uint32_t kNoFile = BACnetObjectIdentifier::kNoInstance;

// What cannot be kept leaves the answer without data, which no state accepts.
RemoteFileAnswer KeepComplexAck(const BACnetComplexACKPDU& pdu) {
  RemoteFileAnswer answer{Code::complexAck};
  const auto keep = [&](Octets data) { return TryAllocate([&] { answer.data.assign(data.begin(), data.end()); }); };

  if (const auto* read = pdu.GetServiceAckAs<BACnetReadPropertyACK>(); read && read->GetPropertyValue()) {
    std::array<uint8_t, kMaxValueLength> room;
    BACnetStackErrorContainer error;
    keep({room.data(), read->GetPropertyValue()->Encode(room, error)});
  } else if (const auto* file = pdu.GetServiceAckAs<BACnetAtomicReadFileACK>()) {
    const BACnetFileStreamAccessData* stream = file->GetAccessMethod().GetFileStreamAccessData();
    // The start is set only when the octets were kept. Without it TakeChunk refuses the answer, so
    // a failed copy does not pass for an empty chunk.
    if (stream && keep(stream->GetFileData())) answer.fileStart = stream->GetFileStartPosition();
    answer.endOfFile = file->GetEndOfFile();
  }
  return answer;
}

// The instances of the first File objects that an encoded value names, as many as `room` holds.
std::span<const uint32_t> FindFiles(Octets value, std::span<uint32_t> room) {
  constexpr uint8_t kObjectIdentifierTag = 0xC4;
  size_t count = 0;
  for (OctetReader reader(value); count < room.size() && reader.Has(1 + sizeof(uint32_t));) {
    // An octet that is not the tag is passed over, and the search goes on at the next one. C4 02
    // 80 00 07 names File 7: the upper 10 bits hold type 10, the lower 22 the instance.
    if (reader.ReadUInt8() != kObjectIdentifierTag) continue;
    const auto object = BACnetObjectIdentifier::FromRaw(ReadBigEndian(reader.Read(sizeof(uint32_t))));
    if (object.GetObjectType() == ObjectType::file) room[count++] = object.GetInstance();
  }
  // The result is a view of `room`, which the caller must keep alive.
  return room.first(count);
}

SentRequest WriteNumber(BACnetInterface& stack, const PeerFields& peer, const ReadPropertyElement& target,
                        Datatype datatype, size_t number) {
  // PropertyArrays copies the text while packing, so the string need not outlive this call.
  const std::string text = std::to_string(number);
  return stack.SendWriteProperty(ConfirmedService::writeProperty, peer,
                                 PropertyArrays(WritePropertyElement{target, datatype, text}));
}

}  // namespace

std::optional<RemoteFileAnswer> RemoteFileAnswer::Of(const BACnetPDU& apdu) {
  if (apdu.As<BACnetSimpleACKPDU>()) return RemoteFileAnswer{Code::simpleAck};
  if (const auto* ack = apdu.As<BACnetComplexACKPDU>()) return KeepComplexAck(*ack);
  if (const auto* abort = apdu.As<BACnetAbortPDU>()) return Aborted(abort->GetAbortReason());
  if (const auto* reject = apdu.As<BACnetRejectPDU>()) {
    return RemoteFileAnswer{Code::reject, {Failure::kRejected, static_cast<uint32_t>(reject->GetRejectReason())}};
  }
  const auto* pdu = apdu.As<BACnetErrorPDU>();
  if (!pdu) return std::nullopt;
  const BACnetErrorBase* error = pdu->GetError();
  // An Error PDU without a decoded error still counts as a refusal, with a class of our own in
  // place of the peer's.
  if (!error) return RemoteFileAnswer{Code::error, {Failure::kUnexpectedAnswer}};
  return RemoteFileAnswer{
      Code::error, {static_cast<uint32_t>(error->GetErrorClass()), static_cast<uint32_t>(error->GetErrorCode())}};
}

RemoteFileAnswer RemoteFileAnswer::Aborted(AbortReason reason) {
  return {Code::abort, {Failure::kAborted, static_cast<uint32_t>(reason)}};
}

// Running

bool RemoteFileProcedure::Run(BACnetInterface& stack) {
  // Once the deadline has passed there is no answer to handle, so Run goes straight to SendStep,
  // which reads the Command again.
  if (wait_ == Wait::poll && stack.GetCallbacks().Now() >= pollDeadline_) wait_ = Wait::nothing;
  if (wait_ != Wait::nothing) return false;

  // The answer is taken out before it is handled, so it is used only once. Without an answer,
  // awaitCertificate can get this far only after SupplyCertificate has cleared the wait.
  if (const std::optional<RemoteFileAnswer> answer = std::exchange(answer_, std::nullopt)) {
    HandleAnswer(*answer, stack.GetCallbacks());
  } else if (state_ == State::awaitCertificate) {
    TakeCertificate();
  }
  // A step that does not go out may turn into the clean-up.
  while (wait_ == Wait::nothing) SendStep(stack);
  return true;
}

// A retry may reach a BACnet/SC peer by another connection than the request did.
bool RemoteFileProcedure::IsAwaitedAnswer(const SentConfirmedRequestKey& request) const {
  if (wait_ != Wait::answer || request.invokeId != request_.invokeId) return false;
  const BACnetStackNetworkKey& peer = request_.peer;
  // Such a peer is compared as if it were reached by the request's own connection. For other peers
  // the whole key must match.
  const bool knownByVmac = peer.GetDataLinkType() == DataLinkType::sc && !peer.GetAddress().empty();
  return request.peer == (knownByVmac ? peer.Via(request.peer.GetConnectionString()) : peer);
}

// Does not check that an answer is awaited, so ask IsAwaitedAnswer first. Clearing the wait of an
// ended procedure would set it going again.
void RemoteFileProcedure::TakeAnswer(RemoteFileAnswer answer) {
  answer_ = std::move(answer);
  wait_ = Wait::nothing;
}

bool RemoteFileProcedure::SupplyCertificate(Octets certificate) {
  if (!AwaitsCertificate()) return false;
  // When memory runs out the wait stays as it is, and the host can supply the certificate again.
  if (!TryAllocate([&] { order_.certificateToWrite.assign(certificate.begin(), certificate.end()); })) return false;
  wait_ = Wait::nothing;
  return true;
}

// Requests

void RemoteFileProcedure::SendStep(BACnetInterface& stack) {
  if (const SentRequest sent = SendRequest(stack)) {
    BACnetStackSentConfirmedRequests& requests = stack.GetDatabase().GetSentConfirmedRequests();
    if (requests.MarkInternal(*sent)) {
      request_ = *sent;
      wait_ = Wait::answer;
      return;
    }
    // A request that could not be marked is withdrawn and treated as not sent, since `request_`
    // would not be set to recognise its answer.
    requests.RemoveRequest(*sent);
  }
  // A clean-up that cannot be sent ends the procedure with the failure that led to it, not with
  // kNotSent.
  if (state_ == State::cleanUp) return End(failedState_, Result::failed, failure_);
  Fail({Failure::kNotSent}, HasWrittenCertificate());
}

// Changes nothing: the request follows from the state and its progress fields. The handlers must
// therefore advance those fields, or the same request goes out again.
SentRequest RemoteFileProcedure::SendRequest(BACnetInterface& stack) const {
  const PeerFields peer{order_.connectionString, order_.networkPortInstance, order_.network, order_.address};
  const auto position = static_cast<int32_t>(filePosition_);
  const auto ofPort = [&](PropertyId property) {
    return ReadPropertyElement{ObjectType::networkPort, order_.remoteNetworkPort, property};
  };
  const auto readPort = [&](PropertyId property) {
    return stack.SendReadProperty(ConfirmedService::readProperty, peer, PropertyArrays(ofPort(property)));
  };
  const auto commandPort = [&](NetworkPortCommand command) {
    return WriteNumber(stack, peer, ofPort(PropertyId::command), Datatype::enumerated, static_cast<size_t>(command));
  };

  switch (state_) {
    case State::readReferences:
      return readPort(GetReferenceToRead());
    case State::readIssuer:
      return stack.SendAtomicReadFile(peer, issuerFiles_[comparedIssuer_], FileAccess::stream, position, kChunkLength);
    case State::generateSigningRequest:
      return commandWritten_ ? readPort(PropertyId::command) : commandPort(NetworkPortCommand::generateCsrFile);
    case State::readSigningRequest:
      return stack.SendAtomicReadFile(peer, signingRequestFile_, FileAccess::stream, position, kChunkLength);
    case State::writeCertificate:
      return stack.SendAtomicWriteFile(peer, targetFile_, FileAccess::stream, position, GetChunkToWrite());
    case State::writeFileSize:
      // Writing chunks does not shorten a file. If 1500 octets replace 2000, the last 500 old ones
      // remain until this size is set. A removal writes no chunks and just sets the size to 0.
      return WriteNumber(stack, peer, {ObjectType::file, targetFile_, PropertyId::fileSize}, Datatype::unsignedInteger,
                         order_.kind == Kind::removeIssuer ? 0 : order_.certificateToWrite.size());
    case State::reinitialize:
      return stack.SendReinitializeDevice(peer, order_.reinitializedState,
                                          {order_.password, order_.passwordCharacterSet});
    case State::cleanUp:
      return commandPort(NetworkPortCommand::discardChanges);
    case State::awaitCertificate:
      break;
  }
  return std::nullopt;
}

// The readReferences state makes two reads. The second is for the operational certificate: a
// renewal overwrites that File, and an issuer procedure must avoid it.
PropertyId RemoteFileProcedure::GetReferenceToRead() const {
  if (firstReferenceRead_) return PropertyId::operationalCertificateFile;
  return order_.kind == Kind::renewOperationalCertificate ? PropertyId::certificateSigningRequestFile
                                                          : PropertyId::issuerCertificateFiles;
}

Octets RemoteFileProcedure::GetChunkToWrite() const {
  // The position must not exceed the certificate's length. A certificate of 1000 octets goes out
  // as 384, 384 and 232.
  const Octets rest = Octets(order_.certificateToWrite).subspan(filePosition_);
  return rest.first(std::min(rest.size(), kChunkLength));
}

// Answers

void RemoteFileProcedure::HandleAnswer(const RemoteFileAnswer& answer, const BACnetStackCallbacks& callbacks) {
  if (state_ == State::cleanUp) {
    // Whatever the answer to the clean-up is, the original failure is reported.
    End(failedState_, Result::failed, failure_);
  } else if (answer.code != Code::simpleAck && answer.code != Code::complexAck) {
    HandleRefusal(answer);
  } else if (!HandleAck(answer, callbacks)) {
    Fail({Failure::kUnexpectedAnswer}, HasWrittenCertificate());
  }
}

void RemoteFileProcedure::HandleRefusal(const RemoteFileAnswer& answer) {
  // An error on the first issuer file does not rule out that the second holds the certificate to
  // keep. Other refusals, or an error on the second file, fail the procedure.
  if (answer.code == Code::error && state_ == State::readIssuer && comparedIssuer_ == 0) return ReadSecondIssuer();

  // After an Abort or a timeout nobody knows whether the write was made.
  const bool writing = state_ == State::writeCertificate || state_ == State::writeFileSize;
  const bool uncertain = answer.code == Code::abort || answer.code == Code::timeout;
  // An error on the first chunk ends the procedure at once, as nothing was written. A timeout on
  // the same chunk leads to the clean-up.
  Fail(answer.error, HasWrittenCertificate() || (writing && uncertain));
}

bool RemoteFileProcedure::HandleAck(const RemoteFileAnswer& answer, const BACnetStackCallbacks& callbacks) {
  // Must be worked out before the switch, which sets `commandWritten_`. The same state expects a
  // simple ack for writing the Command and a complex ack for reading it.
  const bool expectsSimpleAck = state_ == State::writeFileSize || state_ == State::reinitialize ||
                                (state_ == State::generateSigningRequest && !commandWritten_);
  if (expectsSimpleAck != (answer.code == Code::simpleAck)) return false;

  switch (state_) {
    case State::readReferences: {
      std::array<uint32_t, 2> room;
      const std::span<const uint32_t> files = FindFiles(answer.data, room);
      return order_.kind == Kind::renewOperationalCertificate ? TakeRenewalReference(files)
                                                              : TakeIssuerReference(files);
    }
    case State::readIssuer:
    case State::readSigningRequest:
      return TakeChunk(answer);
    case State::generateSigningRequest:
      // The first ack answers the write and only sets the flag. Later ones carry the Command's
      // value and go to TakeCommand.
      return !std::exchange(commandWritten_, true) || TakeCommand(answer.data, callbacks);
    case State::writeCertificate:
      NoteChunkWritten();
      return true;
    case State::writeFileSize:
      Enter(State::reinitialize);
      return true;
    case State::reinitialize:
      End(state_, Result::completed);
      return true;
    default:
      return false;
  }
}

bool RemoteFileProcedure::TakeRenewalReference(std::span<const uint32_t> files) {
  if (files.empty() || files[0] == kNoFile) return false;
  // The first pass stays in the same state, so Run sends the second read, and GetReferenceToRead
  // picks the other property.
  if (!std::exchange(firstReferenceRead_, true)) {
    signingRequestFile_ = files[0];
    return true;
  }
  targetFile_ = files[0];
  Enter(order_.generateSigningRequest ? State::generateSigningRequest : State::readSigningRequest);
  return true;
}

// An issuer slot that is also the operational certificate's File must never be overwritten.
bool RemoteFileProcedure::TakeIssuerReference(std::span<const uint32_t> files) {
  if (!std::exchange(firstReferenceRead_, true)) {
    // Both slots must name a File, and not the same one; otherwise writing to one could destroy
    // the certificate to keep in the other.
    if (files.size() < issuerFiles_.size() || files[0] == files[1] || std::ranges::count(files, kNoFile)) return false;
    issuerFiles_ = {files[0], files[1]};
    return true;
  }
  // Without a File for the operational certificate the overlap cannot be ruled out, so an empty
  // result is refused too.
  if (files.empty() || std::ranges::count(issuerFiles_, files[0])) return false;
  Enter(State::readIssuer);
  return true;
}

// The Command goes back to IDLE when the signing request is ready.
bool RemoteFileProcedure::TakeCommand(Octets value, const BACnetStackCallbacks& callbacks) {
  constexpr uint8_t kOneOctetEnumerated = 0x91;
  constexpr uint8_t kFourOctetEnumerated = 0x94;
  // Accepts an enumerated value of one to four octets, and refuses other tags before decoding.
  if (value.empty() || value[0] < kOneOctetEnumerated || value[0] > kFourOctetEnumerated) return false;
  BACnetPrimitiveENUM command;
  BACnetStackErrorContainer error;
  if (command.Decode(value, error) == 0) return false;

  if (NetworkPortCommand{command.GetValue()} == NetworkPortCommand::idle) {
    Enter(State::readSigningRequest);
  } else if (++polls_ < kMaxPolls && callbacks.CallbackGetSystemTime) {
    pollDeadline_ = callbacks.Now() + kPollSeconds;
    wait_ = Wait::poll;
  } else {
    Fail({Failure::kTimedOut});
  }
  // True even after Fail, because the failure has been reported; false would make HandleAnswer
  // fail the procedure a second time.
  return true;
}

bool RemoteFileProcedure::TakeChunk(const RemoteFileAnswer& answer) {
  const std::vector<uint8_t>& chunk = answer.data;
  // Chunks must join up without gaps: after 384 octets the next has to start at 384. A shorter
  // chunk is fine, since the next read starts where it ended.
  if (answer.fileStart != static_cast<int32_t>(filePosition_) || filePosition_ + chunk.size() > kMaxFileLength ||
      !TryAllocate([&] { fileData_.insert(fileData_.end(), chunk.begin(), chunk.end()); })) {
    return false;
  }
  filePosition_ += chunk.size();
  // An empty chunk before the end of the file would have the same position read over and over.
  if (!answer.endOfFile) return !chunk.empty();

  if (state_ == State::readIssuer) {
    CompareIssuer();
    return true;
  }
  if (fileData_.empty()) return false;
  // Enter is not used here, as it would clear the signing request that GetSigningRequest hands
  // out. The wait begins after the report, so a certificate supplied from within the report is
  // refused.
  report_(std::exchange(state_, State::awaitCertificate), Result::stepDone, {});
  wait_ = Wait::certificate;
  return true;
}

void RemoteFileProcedure::CompareIssuer() {
  if (fileData_ == order_.certificateToKeep) {
    // The slot to change is the other one: a match in slot 0 makes slot 1 the target.
    targetFile_ = issuerFiles_[1 - comparedIssuer_];
    Enter(order_.kind == Kind::removeIssuer ? State::writeFileSize : State::writeCertificate);
  } else if (comparedIssuer_ == 0) {
    ReadSecondIssuer();
  } else {
    Fail({Failure::kIssuerNotFound});
  }
}

void RemoteFileProcedure::ReadSecondIssuer() {
  comparedIssuer_ = 1;
  RewindFile();
}

void RemoteFileProcedure::TakeCertificate() {
  if (order_.certificateToWrite.empty()) return Fail({Failure::kNoCertificate});
  Enter(State::writeCertificate);
}

void RemoteFileProcedure::NoteChunkWritten() {
  // The chunk is measured from the old position, so it is the one just acknowledged. With 1000
  // octets the position goes to 384, 768 and 1000, and then the size is due.
  filePosition_ += GetChunkToWrite().size();
  if (filePosition_ == order_.certificateToWrite.size()) Enter(State::writeFileSize);
}

// Changes of state

void RemoteFileProcedure::Enter(State next) {
  // The report names the state just finished, though `state_` already holds the next one while it
  // runs.
  report_(std::exchange(state_, next), Result::stepDone, {});
  RewindFile();
}

// Position and data are reset together, because TakeChunk appends to the data and expects the next
// chunk at the position.
void RemoteFileProcedure::RewindFile() {
  filePosition_ = 0;
  fileData_.clear();
}

bool RemoteFileProcedure::HasWrittenCertificate() const {
  // The position moves only on an ack, so above 0 means that the peer has taken at least one
  // chunk.
  if (state_ == State::writeCertificate) return filePosition_ > 0;
  return state_ == State::writeFileSize && order_.kind != Kind::removeIssuer;
}

void RemoteFileProcedure::Fail(Failure error, bool cleanUp) {
  if (!cleanUp) return End(state_, Result::failed, error);
  // Leaves `wait_` at nothing, so the loop in Run sends the clean-up in the same call. The failure
  // is reported only when that has ended.
  failedState_ = std::exchange(state_, State::cleanUp);
  failure_ = error;
}

void RemoteFileProcedure::End(State state, Result result, Failure error) {
  // Set before the report, so HasEnded is already true for whoever receives it.
  wait_ = Wait::ended;
  report_(state, result, error);
}

}  // namespace QVRBACnetStack
