#pragma once

#include <optional>

#include "stack/apdu/BACnetPDU.h"
#include "stack/encoding/BACnetObjectBase.h"
#include "stack/encoding/BACnetStackMemoryBuffer.h"

namespace QVRBACnetStack {

class OctetReader;
class OctetWriter;

// Where one segment stands in its message.
struct SegmentPosition {
  uint8_t sequenceNumber = 0;
  uint8_t proposedWindowSize = 1;
  bool moreFollows = false;
};

// What the Confirmed-Request and the Complex-ACK share: a body that may travel in segments. The body is held in one
// form at a time: as a service object, or as octets (one segment's share, several reassembled, or an encoded whole).
class BACnetSegmentablePDU : public BACnetPDU {
 public:
  // The sequence number and the proposed window size, which only a segment carries.
  static constexpr size_t kSegmentFieldsLength = 2;

  ConfirmedService GetServiceChoice() const { return service_; }
  void SetServiceChoice(ConfirmedService service) { service_ = service; }
  bool IsSegmented() const { return segmented_; }
  void SetSegmented(bool segmented) { segmented_ = segmented; }
  bool IsMoreFollows() const { return segmented_ && position_.moreFollows; }
  uint8_t GetSequenceNumber() const { return position_.sequenceNumber; }
  uint8_t GetProposedWindowSize() const { return position_.proposedWindowSize; }
  bool SetProposedWindowSize(uint8_t size);

  bool HasApduMemoryBuffer() const { return !octets_.IsEmpty(); }
  const BACnetStackMemoryBuffer& GetApduMemoryBuffer() const { return octets_; }
  bool SetApduMemoryBuffer(Octets body);
  // For reassembly.
  bool AppendToApduMemoryBuffer(Octets payload) { return payload.empty() || octets_.Insert(payload); }

  virtual size_t GetUnsegmentedHeaderLength() const = 0;
  size_t GetHeaderLength() const { return GetUnsegmentedHeaderLength() + (segmented_ ? kSegmentFieldsLength : 0); }
  // Of the whole APDU. While the body is an object, this counts the least that it takes.
  size_t GetEncodedLength() const;

  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 protected:
  static constexpr unsigned kSegmentedBit = 3;
  static constexpr unsigned kMoreFollowsBit = 2;

  BACnetSegmentablePDU() = default;
  BACnetSegmentablePDU(BACnetSegmentablePDU&&) = default;
  BACnetSegmentablePDU& operator=(BACnetSegmentablePDU&&) = default;

  void ReadSegmentFlags(uint8_t firstOctet);
  // `name` is the PDU's name in the log.
  bool ReadSegmentFields(OctetReader& reader, const char* name, BACnetStackErrorContainer& error,
                         const LogSite& site = {});
  bool KeepSegmentPayload(Octets payload, const LogSite& site = {});
  uint8_t GetSegmentFlags() const { return segmented_ << kSegmentedBit | IsMoreFollows() << kMoreFollowsBit; }
  void WriteSegmentFieldsAndService(OctetWriter& writer) const;

  bool SetAsSegment(ConfirmedService service, uint8_t invokeId, Octets payload, SegmentPosition position,
                    const LogSite& site = {});
  void SetBody(ConfirmedService service, std::unique_ptr<BACnetObjectBase> body);
  // The window size goes through SetProposedWindowSize.
  void SetSequenceNumberAndMoreFollows(uint8_t sequenceNumber, bool moreFollows) {
    position_.sequenceNumber = sequenceNumber;
    position_.moreFollows = moreFollows;
  }
  // Replaces the body object by its encoding.
  bool EncodeBody();
  bool CopyFrom(const BACnetSegmentablePDU& other, const char* cloneFailed, const LogSite& site = {});

  ConfirmedService service_{};
  std::unique_ptr<BACnetObjectBase> body_;
  BACnetStackMemoryBuffer octets_;

 private:
  bool segmented_ = false;
  SegmentPosition position_{.proposedWindowSize = 0};
};

}  // namespace QVRBACnetStack
