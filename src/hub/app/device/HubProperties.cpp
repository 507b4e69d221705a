// The properties of the hub's objects that the stack asks its host for.

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>
#include <tuple>

#include "hub/app/HubContext.h"
#include "hub/app/StackAdapter.h"
#include "hub/app/device/HubDevice.h"
#include "hub/update/UpdateService.h"
#include "stack/api/BACnetStackApi.h"
#include "stack/encoding/PropertyId.h"
#include "stack/enums/EngineeringUnits.h"

using namespace QVRBACnetStack;

namespace {

// Octet 0 marks a BACnet character string as UTF-8.
constexpr uint8_t kUtf8 = 0;

struct ObjectTexts {
  BACnetObjectIdentifier object;
  const char* name;
  const char* description;
};

// The Device is not listed, since its texts come from the settings and from constants elsewhere;
// FindText and ObjectDescription answer for it before they search here. The search takes the first
// entry that matches, so an object belongs here once.
constexpr ObjectTexts kObjectTexts[] = {
    {kAnalogInput, "Bronze",
     "Example sensor value in degrees C, showing a hub serving its own data. Change it with the up/down arrow keys in "
     "the console."},
    {{ObjectType::networkPort, kScNetworkPort},
     "BACnet SC",
     "BACnet/SC port: the hub function (wss:// listener that devices connect to) and, if configured, the hub "
     "connector. Its certificates are File objects 1-4."},
    {{ObjectType::file, CertStore::kOperationalFile},
     "Operational Certificate",
     "This hub's operational certificate (PEM), presented in every BACnet/SC TLS handshake. Replace it over BACnet "
     "(clause 19.8.3), then ACTIVATE_CHANGES."},
    {{ObjectType::file, CertStore::kCsrFile},
     "Certificate Signing Request",
     "Certificate signing request (PEM) for this hub's private key. Have your CA sign it, then write the certificate "
     "to File 1."},
    {{ObjectType::file, CertStore::kIssuer1File},
     "Issuer Certificate Slot 1",
     "Issuer (CA) certificate, slot 1 (PEM). Devices connecting to this hub must be signed by the issuer in slot 1 or "
     "slot 2."},
    {{ObjectType::file, CertStore::kIssuer2File},
     "Issuer Certificate Slot 2",
     "Issuer (CA) certificate, slot 2 (PEM). Write a second CA here to trust it alongside slot 1. Shows slot 1's "
     "certificate until one is written."},
};

/// One question of the stack. Every test is false when it concerns another device.
class Question {
 public:
  Question(uint32_t device, uint16_t type, uint32_t instance, uint32_t property)
      : ours_(device == HostedHub().settings.deviceInstance),
        object_(ObjectType{type}, instance),
        device_(ObjectType::device, device),
        property_{property} {}

  uint32_t Instance() const { return object_.GetInstance(); }
  bool Is(BACnetObjectIdentifier object, PropertyId property) const { return Asks(property) && object_ == object; }
  // Any instance of the type matches, so this suits an answer that is the same for all of them.
  bool IsOfType(ObjectType type, PropertyId property) const {
    return Asks(property) && object_.GetObjectType() == type;
  }
  bool IsOfDevice(PropertyId property) const { return Is(device_, property); }
  // The range check relies on the request and issuer slot 1 lying between the operational
  // certificate and issuer slot 2, with no other File among them. With Files 1 to 4, instance 5
  // fails and the callbacks leave the question unanswered.
  bool IsOfFile(PropertyId property) const {
    return IsOfType(ObjectType::file, property) && Instance() >= CertStore::kOperationalFile &&
           Instance() <= CertStore::kIssuer2File;
  }

 private:
  bool Asks(PropertyId property) const { return ours_ && property_ == property; }

  bool ours_;
  BACnetObjectIdentifier object_;
  // Built from the device the stack asked about. That is enough because Asks has already compared
  // that instance with the hub's own.
  BACnetObjectIdentifier device_;
  PropertyId property_;
};

// type_identity_t keeps the second argument out of type deduction, so Value comes from the pointer
// alone and a constant such as kVendorIdentifier converts to it. The result is always true, so a
// callback can end with "test && Answer(...)" and write the output only when the test holds.
template <class Value>
bool Answer(Value* out, std::type_identity_t<Value> value) {
  *out = value;
  return true;
}

std::optional<std::string> ObjectDescription(const Question& question) {
  if (question.IsOfDevice(PropertyId::description)) {
    return "Vornholt BACnet SC Hub: a BACnet/SC hub (B-SCHUB profile), reachable over BACnet/SC only. Support: " +
           SupportEmailAddress();
  }
  for (const ObjectTexts& texts : kObjectTexts) {
    if (question.Is(texts.object, PropertyId::description)) return texts.description;
  }
  return std::nullopt;
}

// An empty result means the hub has no text for this property, and the callback then returns
// false. Names are searched for here, and whatever is left over goes to ObjectDescription.
std::optional<std::string> FindText(const Question& question) {
  if (question.IsOfDevice(PropertyId::objectName)) return HostedHub().settings.deviceName;
  if (question.IsOfDevice(PropertyId::applicationSoftwareVersion)) return kProgramVersion;
  if (question.IsOfDevice(PropertyId::firmwareRevision)) return StackAdapter::VersionText();
  if (question.IsOfDevice(PropertyId::modelName)) return kProgramDisplayName;
  if (question.IsOfDevice(PropertyId::vendorName)) return kVendorName;
  if (question.IsOfFile(PropertyId::fileType)) return "application/x-pem-file";
  for (const ObjectTexts& texts : kObjectTexts) {
    if (question.Is(texts.object, PropertyId::objectName)) return texts.name;
  }
  return ObjectDescription(question);
}

/// A text that does not fit is cut between two characters.
uint32_t CopyPropertyText(std::string_view text, char* buffer, uint32_t capacity) {
  // In UTF-8 an octet of the form 10xxxxxx continues a character. The loop below steps back while
  // the first octet left out is such an octet. With "abcé" (5 octets) and a capacity of 5, the
  // length starts at 4, where the second octet of é stands, and drops to 3, giving "abc".
  const auto continuesCharacter = [](char octet) { return (octet & 0xC0) == 0x80; };
  // One octet of the buffer is left unused, and capacity 0 is caught first because 0 - 1 would
  // wrap to a huge number.
  size_t length = std::min<size_t>(text.size(), capacity == 0 ? 0 : capacity - 1);
  while (length > 0 && length < text.size() && continuesCharacter(text[length])) --length;
  // No terminating zero is written: the returned length marks the end.
  return static_cast<uint32_t>(text.copy(buffer, length));
}

// A File whose file does not exist yet, such as the request before the first one is made, is an empty file that
// was never modified: File_Size 0 and a Modification_Date of wildcards (clause 12.13).
constexpr uint8_t kUnspecified = 0xFF;

struct FileStats {
  bool exists = false;
  // Unknown for a path that is not a regular file, or one too large to tell: no File_Size is made up for it.
  std::optional<uint32_t> size = 0;
  std::tm modified{};
};

// There are three outcomes to keep apart. No value means the question is not about this property
// of a certificate File; exists == false means the File has no file yet; an empty size means the
// file is there but its size cannot be given.
std::optional<FileStats> FindFileStats(const Question& question, PropertyId property) {
  if (!question.IsOfFile(property)) return std::nullopt;
  int32_t size = 0;
  uint64_t modified = 0;
  if (!HostedHub().certificates.Stage().FileStats(question.Instance(), size, modified)) return FileStats{};
  // A negative size becomes an empty one: cast to uint32_t, -1 would be reported as 4294967295.
  FileStats stats{.exists = true, .size = size < 0 ? std::nullopt : std::optional(static_cast<uint32_t>(size))};
  const auto seconds = static_cast<std::time_t>(modified);
  gmtime_r(&seconds, &stats.modified);
  return stats;
}

bool HubCallbackGetPropertyBool(uint32_t device, uint16_t type, uint32_t instance, uint32_t property, bool* value, bool,
                                uint32_t, uint32_t*) {
  const Question question(device, type, instance, property);
  if (question.IsOfFile(PropertyId::readOnly)) return Answer(value, instance == CertStore::kCsrFile);
  return (question.IsOfType(ObjectType::analogInput, PropertyId::outOfService) ||
          question.IsOfType(ObjectType::networkPort, PropertyId::outOfService) ||
          question.IsOfFile(PropertyId::archive)) &&
         Answer(value, false);
}

bool HubCallbackGetPropertyCharString(uint32_t device, uint16_t type, uint32_t instance, uint32_t property,
                                      char* buffer, uint32_t* length, uint32_t capacity, uint8_t* characterSet, bool,
                                      uint32_t, uint32_t*) {
  const std::optional<std::string> text = FindText({device, type, instance, property});
  if (!text) return false;
  *length = CopyPropertyText(*text, buffer, capacity);
  *characterSet = kUtf8;
  return true;
}

using FourOctets = std::array<uint8_t, 4>;

// BACnet counts years from 1900, as tm_year does, but months from 1 and weekdays from Monday = 1
// to Sunday = 7, where tm starts both at 0 with Sunday first. So tm_year 126, tm_mon 2, tm_mday 1
// and tm_wday 0 become 126, 3, 1 and 7.
FourOctets DateOctets(const std::tm& time) {
  constexpr int kSunday = 7;
  return {static_cast<uint8_t>(time.tm_year), static_cast<uint8_t>(time.tm_mon + 1), static_cast<uint8_t>(time.tm_mday),
          static_cast<uint8_t>(time.tm_wday == 0 ? kSunday : time.tm_wday)};
}

// The file time is in whole seconds, so the hundredths are 0.
FourOctets TimeOctets(const std::tm& time) {
  return {static_cast<uint8_t>(time.tm_hour), static_cast<uint8_t>(time.tm_min), static_cast<uint8_t>(time.tm_sec), 0};
}

// The date or the time of Modification_Date.
std::optional<FourOctets> FindModification(const Question& question, FourOctets (*octetsOf)(const std::tm&)) {
  // The date callback and the time callback are both asked for this one property, since its value
  // has two halves; octetsOf picks the half.
  const std::optional<FileStats> stats = FindFileStats(question, PropertyId::modificationDate);
  if (!stats) return std::nullopt;
  if (!stats->exists) return FourOctets{kUnspecified, kUnspecified, kUnspecified, kUnspecified};
  return octetsOf(stats->modified);
}

bool HubCallbackGetPropertyDate(uint32_t device, uint16_t type, uint32_t instance, uint32_t property, uint8_t* year,
                                uint8_t* month, uint8_t* day, uint8_t* weekday, bool, uint32_t, uint32_t*) {
  const std::optional<FourOctets> date = FindModification({device, type, instance, property}, DateOctets);
  if (!date) return false;
  std::tie(*year, *month, *day, *weekday) = std::tuple((*date)[0], (*date)[1], (*date)[2], (*date)[3]);
  return true;
}

bool HubCallbackGetPropertyTime(uint32_t device, uint16_t type, uint32_t instance, uint32_t property, uint8_t* hour,
                                uint8_t* minute, uint8_t* second, uint8_t* hundredths, bool, uint32_t, uint32_t*) {
  const std::optional<FourOctets> time = FindModification({device, type, instance, property}, TimeOctets);
  if (!time) return false;
  std::tie(*hour, *minute, *second, *hundredths) = std::tuple((*time)[0], (*time)[1], (*time)[2], (*time)[3]);
  return true;
}

bool HubCallbackGetPropertyEnum(uint32_t device, uint16_t type, uint32_t instance, uint32_t property, uint32_t* value,
                                bool, uint32_t, uint32_t*) {
  return Question(device, type, instance, property).Is(kAnalogInput, PropertyId::units) &&
         Answer(value, static_cast<uint32_t>(EngineeringUnits::degreesCelsius));
}

bool HubCallbackGetPropertyReal(uint32_t device, uint16_t type, uint32_t instance, uint32_t property, float* value,
                                bool, uint32_t, uint32_t*) {
  // Read at each request, so a value changed in the console shows at the next read.
  return Question(device, type, instance, property).Is(kAnalogInput, PropertyId::presentValue) &&
         Answer(value, HostedHub().analogValue);
}

bool HubCallbackGetPropertyUInt(uint32_t device, uint16_t type, uint32_t instance, uint32_t property, uint32_t* value,
                                bool, uint32_t, uint32_t*) {
  const Question question(device, type, instance, property);
  if (question.IsOfDevice(PropertyId::vendorIdentifier)) return Answer(value, kVendorIdentifier);
  const std::optional<FileStats> stats = FindFileStats(question, PropertyId::fileSize);
  // A file not made yet answers 0, while a size that cannot be told returns false and leaves the
  // output untouched.
  return stats && stats->size && Answer(value, *stats->size);
}

}  // namespace

// The callbacks read the hub through HostedHub when the stack asks, so they must not be asked
// before BuildHubDevice has stored it. A callback returns false for a property it has no answer
// for.
void RegisterPropertyCallbacks() {
  BACnetStack_RegisterCallbackGetPropertyReal(HubCallbackGetPropertyReal);
  BACnetStack_RegisterCallbackGetPropertyEnum(HubCallbackGetPropertyEnum);
  BACnetStack_RegisterCallbackGetPropertyUInt(HubCallbackGetPropertyUInt);
  BACnetStack_RegisterCallbackGetPropertyCharString(HubCallbackGetPropertyCharString);
  BACnetStack_RegisterCallbackGetPropertyBool(HubCallbackGetPropertyBool);
  BACnetStack_RegisterCallbackGetPropertyDate(HubCallbackGetPropertyDate);
  BACnetStack_RegisterCallbackGetPropertyTime(HubCallbackGetPropertyTime);
}
