// The encodings that the sweep decodes, copies, clones and encodes: one for each class that a factory makes, taken
// from the encodings that the tests of each class check.

#include "stack/oom/Samples.h"

#include "stack/encoding/BACnetStackUnknownAPDU.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"
#include "stack/services/errors/BACnetErrorBase.h"
#include "stack/types/properties/BACnetPropertyValue.h"

namespace QVRBACnetStack::OutOfMemorySweep {

// A row's code has a meaning only together with its family: it is a datatype for a value, and a
// service for a request, an acknowledgement or an error. The class comes from that pair and not
// from the octets, so the same octets can serve several rows, as "FC 3F 01 8C BA 80" does for
// values 2, 3 and 4. The pair is no unique key, because confirmed request 16 has two rows, of
// which the second carries a note. The vector is filled during static initialisation, so a global
// initialiser in another file may still find it empty.
const std::vector<Sample> kSamples = {
    {Family::value, 0, "F8 14"},
    {Family::value, 1, "F9 3E 00"},
    {Family::value, 2, "FC 3F 01 8C BA 80"},
    {Family::value, 3, "FC 3F 01 8C BA 80"},
    {Family::value, 4, "FC 3F 01 8C BA 80"},
    {Family::value, 5, "55 08 3F D3 33 33 33 33 33 34"},
    {Family::value, 6, "1D 10 20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01"},
    {Family::value, 7, "75 0B 00 4F 62 6A 65 63 74 20 30 2C 31"},
    {Family::value, 8, "85 0A 07 92 A0 00 00 40 00 00 80 00"},
    {Family::value, 9, "FC 3F 01 8C BA 80"},
    {Family::value, 10, "1C FF FF FF FF"},
    {Family::value, 11, "2C 00 00 00 00"},
    {Family::value, 12, "FC 3F 01 8C BA 80"},
    {Family::value, 17, "2E A4 FF FF FF FF B4 FF FF FF FF 2F"},
    {Family::value, 18, "0C 02 00 01 F4 1C 05 40 00 01"},
    {Family::value, 20, "0A 00 61 44 41 AC 00 00"},
    {Family::value, 22, "21 00 21 FF 21 05 61 7F"},
    {Family::value, 23, "1E 21 05 62 0A 0B 1F"},
    {Family::value, 24, "C4 02 00 00 02 21 00 63 01 02 03"},
    {Family::value, 25, "0E 0E 0C 02 00 00 07 0F 19 09 0F 1E 0C 00 00 00 05 19 55 1F 29 01 39 3C"},
    {Family::value, 26,
     "0E 0E 0C 02 00 00 07 0F 19 09 0F 19 01 29 3C 39 05 4E 0C 00 00 00 01 1E 0E 09 55 0F 29 01 1F 4F"},
    {Family::value, 27, "A4 7D 01 01 03 B4 00 00 00 00"},
    {Family::value, 33,
     "0C 00 00 00 01 1E 29 55 39 01 5E 91 02 91 32 5F 29 2D 5E 91 02 91 20 5F 29 55 4E 44 41 AC 00 00 4F 1F"},
    {Family::value, 35, "0C 00 00 00 01 1E 09 55 19 01 09 2D 19 01 09 55 1F"},
    {Family::value, 62, "24 FF FF FF FF"},
    {Family::value, 63, "1E 0C 02 05 EF 9E 1C 04 40 00 05 1F"},
    {Family::value, 64, "0C 00 00 00 05 19 55 29 03 3C 02 00 00 07"},
    {Family::value, 65, "91 00"},
    {Family::value, 66, "1E A4 7C 01 01 FF A4 7C 0C 1F FF 1F"},
    {Family::value, 67, "0E 1C 00 40 00 01 29 55 4E 00 4F 79 00 89 01 0F"},
    {Family::value, 68, "2E 09 07 19 02 2E 21 05 0E 0C 00 00 00 01 19 55 0F 2F 2F"},
    {Family::value, 69,
     "EE 09 0A 1D 08 00 00 00 00 00 00 00 00 2D 08 40 59 00 00 00 00 00 00 3D 08 3F F0 00 00 00 00 00 00 EF"},
    {Family::value, 70, "0C 00 00 00 07 1C 00 00 00 05"},
    {Family::value, 71, "0E 0C 00 00 00 05 19 55 0F"},
    {Family::value, 72, "82 00 F8 B4 08 00 00 00 B4 11 00 00 00 1E 21 00 60 1F 21 09 11 82 04 40"},
    {Family::value, 73,
     "0E 0C 00 00 00 02 19 03 2A 05 60 3E 19 01 19 01 19 01 3F 49 00 5A 05 E0 6E 21 0F 21 0F 21 14 6F 0C 00 00 00 02 "
     "19 03 2A 05 60 3E 19 01 19 01 19 01 3F 49 00 5A 05 E0 6E 21 0F 21 0F 21 14 6F 0F 19 01"},
    {Family::value, 74, "0E 2B FF 06 01 0F 2E B4 08 00 00 00 21 01 B4 08 00 00 00 00 2F 39 01"},
    {Family::value, 75, "0E B4 08 00 00 00 11 B4 09 00 00 00 00 B4 08 00 FF FF 10 0F"},
    {Family::value, 76, "A4 7C 05 01 03 A4 7C 05 02 04"},
    {Family::value, 77, "44 42 48 00 00"},
    {Family::value, 78, "0E A4 7C 05 01 03 B4 0C 00 00 00 0F 1E 2C 40 60 00 00 1F"},
    {Family::value, 79, "0C FF 0E 20 FF"},
    {Family::value, 80, "0E 0A 00 61 0A 00 62 21 01 0A 00 63 0F"},
    {Family::value, 81, "0E A4 7C 05 01 03 B4 0C 00 00 00 0F 1E 2C 40 60 00 00 1F"},
    {Family::value, 82, "09 01 1C 02 00 00 04 2C 00 00 00 02"},
    {Family::value, 84, "0E 0E 1C 09 40 00 01 0F 19 01 0E 1C 09 40 00 02 0F 19 02 0F 19 01 29 05"},
    {Family::value, 85, "09 01 1E 0C 04 7F FF FF 19 55 1F 29 01 3E 0C 02 3F FF FF 1C 08 7F FF FF 3F 49 01"},
    {Family::value, 86, "0E 1C 08 80 00 01 0F 19 01"},
    {Family::value, 87, "09 02 1E 09 08 19 00 29 AA 1F"},
    {Family::value, 88, "09 12 1A 08 41 29 04"},
    {Family::value, 89, "75 0B 00 4F 62 6A 65 63 74 20 30 2C 31"},
    {Family::value, 92, "0C 00 00 00 01 19 55 4E 91 02 91 20 4F"},
    {Family::value, 93, "09 00 19 00"},
    {Family::value, 94, "24 FF FF FF FF"},
    {Family::value, 95, "0E 0C 02 00 00 07 0F 19 09 29 01 39 3B"},
    {Family::value, 96, "75 0B 00 4F 62 6A 65 63 74 20 30 2C 31"},
    {Family::value, 97, "09 01 1C 00 00 00 00 2C 3D CC CC CD 3C 42 C8 00 00 4C 05 26 5C 00 59 10"},
    {Family::value, 98, "FC 3F 01 8C BA 80"},
    {Family::value, 99, "0A FF FF 1D 07 01 02 03 04 05 06 07 29 01"},
    {Family::value, 100, "0D 06 01 02 03 04 05 06 19 7F"},
    {Family::value, 101, "0D 06 0A 00 03 08 BA C0 1A 01 2C 29 E6"},
    {Family::value, 102, "0E 0E 1D 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0F 1A BA C0 0F"},
    {Family::value, 103, "1E 09 01 1C 02 00 00 04 2C 00 00 00 02 3E 19 10 3F 49 04 59 64 69 05 89 00 B9 03 1F"},
    {Family::value, 104, "0E A4 7C 05 01 03 B4 0C 00 00 00 0F 19 01 29 02 39 04"},
    {Family::value, 105, "0C 02 00 01 F4 1C 05 40 00 01"},
    {Family::value, 106, "1C 08 C0 00 02"},
    {Family::value, 116,
     "0E 09 01 1E A4 7C 01 01 01 B4 0C 00 00 00 1F 2E 31 FF 2F 59 05 6E 91 01 91 02 6F 7E 82 00 80 7F 89 FF 9A AB CD "
     "0F"},
    {Family::value, 117, "00 00 00 00 00 00 00 44 42 C8 00 00 00 00 00 00 00 00 00 00"},
    {Family::value, 126, "0E A4 7C 05 01 03 B4 0C 00 00 00 0F 1E 2C 40 60 00 00 1F"},
    {Family::value, 134, "09 03 19 03 3A 00 47"},
    {Family::value, 135, "09 02 1B 01 00 00"},
    {Family::value, 136, "0E 09 01 19 00 09 02 19 01 0F"},
    {Family::value, 137, "0E 21 01 21 02 0F"},
    {Family::value, 138, "09 02 1B 01 00 00"},
    {Family::value, 139, "0E 09 01 19 00 09 02 19 01 0F"},
    {Family::value, 143, "09 00 19 01 2E A4 7C 05 01 03 B4 0C 00 00 00 2F 3E A4 7C 05 01 03 B4 0C 00 00 00 3F"},
    {Family::value, 144,
     "09 03 1E A4 FF FF FF FF B4 FF FF FF FF 1F 2E A4 FF FF FF FF B4 FF FF FF FF 2F 3E 91 07 91 B2 3F 4A 00 78"},
    {Family::value, 145,
     "0E A4 46 01 01 04 B4 00 00 00 00 0F 1E 0E 08 0F 19 00 1F 2D 06 01 02 03 04 05 06 3D 10 00 01 02 03 04 05 06 07 "
     "08 09 0A 0B 0C 0D 0E 0F 4E 91 05 91 00 4F 5A 00 78"},
    {Family::value, 146, "1D 10 20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01"},
    {Family::value, 147, "0E 1C 0A 00 00 01 0F 1A BA C0"},
    {Family::value, 193, "0E A4 FF FF FF FF B4 FF FF FF FF 0F 1E 91 01 91 54 1F 29 55 3A 00 41"},
    {Family::value, 197, "B4 08 00 00 00 44 42 C8 00 00"},
    {Family::value, 198, "44 00 00 00 00 44 00 00 00 00"},
    {Family::value, 199, "09 02 1E 44 3F C0 00 00 44 00 00 00 00 1F 2A 0F A0"},
    {Family::value, 200, "44 42 48 00 00"},
    {Family::value, 201, "55 08 3F D3 33 33 33 33 33 34"},
    {Family::value, 202, "34 80 00 00 00"},
    {Family::value, 203, "A4 7C 01 01 FF"},
    {Family::value, 204, "A4 7C 01 01 FF"},
    {Family::value, 205, "B4 08 00 00 00"},
    {Family::value, 206, "94 B2 D0 5E 00"},
    {Family::value, 207, "91 00"},
    {Family::value, 208, "85 0A 07 92 A0 00 00 40 00 00 80 00"},
    {Family::value, 209, "65 06 C0 A8 01 0A BA C0"},
    {Family::value, 210, "85 0A 07 92 A0 00 00 40 00 00 80 00"},
    {Family::value, 211, "0C 02 00 00 07 1C 00 40 00 01 29 55 39 01 4E 00 4F 59 10 69 05 79 01 89 00"},
    {Family::value, 212, "0C 00 00 00 01 19 55 29 02 3E 44 41 AC 00 00 3F 49 10"},
    {Family::value, 213, "0C 00 00 00 07 1C 00 00 00 01 29 55 39 01 4E 4F"},
    {Family::value, 214, "44 41 AC 00 00 82 05 A0 44 3F 80 00 00"},
    {Family::value, 215, "09 01 1D 08 01 02 03 04 05 06 07 08 29 00"},
    {Family::value, 216,
     "09 01 1E A4 7C 01 01 01 B4 0C 00 00 00 1F 2E 31 FF 2F 59 05 6E 91 01 91 02 6F 7E 82 00 80 7F 89 FF 9A AB CD"},
    {Family::value, 217, "0A FF FF 1E 19 01 1F"},
    {Family::value, 218, "10 21 05"},
    {Family::value, 219,
     "0E A4 7C 01 01 01 B4 0C 00 00 00 0F 1E 0E 1C 0A 00 00 01 0F 1A 11 5B 21 07 11 10 11 1F 2E 11 21 05 2F 39 02 4A "
     "00 41"},
    {Family::value, 220, "0E 1C 0A 00 00 01 0F 1A 11 5B 21 07 11 10 11"},
    {Family::value, 221, "91 00 91 00"},
    {Family::value, 222,
     "0E A4 7C 01 01 01 B4 0C 00 00 00 0F 1E 21 00 61 09 1F 2E 11 21 05 2F 3E 09 01 1E A4 7C 01 01 01 B4 0C 00 00 00 "
     "1F 2E 31 FF 2F 59 05 6E 91 01 91 02 6F 7E 82 00 80 7F 89 FF 9A AB CD 3F 49 00 5A 00 41"},
    {Family::value, 223, "2E 21 05 2F 3E 91 01 91 02 3F 4E 82 00 80 4F"},
    {Family::value, 224, "85 0A 07 92 A0 00 00 40 00 00 80 00"},
    {Family::value, 225, "71 00 75 08 00 77 73 73 3A 2F 2F 68"},
    {Family::value, 226, "09 03 1E 91 04 91 00 1F 2E 0C 02 00 00 01 19 4D 2F 3A 00 41"},
    {Family::value, 227, "A4 7D 01 01 03 B4 00 00 00 00"},
    {Family::value, 228,
     "0E 21 05 61 7F 0F 1E C4 02 00 00 07 22 01 E0 91 03 21 09 1F 2E A4 7C 05 01 03 B4 0C 00 00 00 2F"},
    {Family::value, 229, "0C FF FF FF FF 19 03"},
    {Family::value, 230, "C4 B2 D0 5E 00"},
    {Family::value, 231,
     "0E 09 01 1E A4 7C 01 01 01 B4 0C 00 00 00 1F 2E 31 FF 2F 59 05 6E 91 01 91 02 6F 7E 82 00 80 7F 89 FF 9A AB CD "
     "0F"},
    {Family::value, 232, "1E A4 7C 05 01 03 B4 0C 00 00 00 1F"},
    {Family::value, 233, "1E A4 7C 05 01 03 B4 0C 00 00 00 1F"},
    {Family::value, 234,
     "09 02 1E A4 FF FF FF FF B4 FF FF FF FF 1F 2E A4 FF FF FF FF B4 FF FF FF FF 2F 3E 0E 08 0F 19 00 3F 4D 06 01 02 "
     "03 04 05 06 5D 10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 6E 91 07 91 B2 6F 7A 00 78"},
    {Family::value, 244, "0E A4 7C 05 01 03 B4 0C 00 00 00 0F 1E 2C 40 60 00 00 1F"},
    {Family::unconfirmedRequest, 0, "C4 02 00 00 03 22 05 C4 91 03 22 FF FF"},
    {Family::unconfirmedRequest, 1, "C4 02 00 00 08 C4 00 00 00 01 72 05 41"},
    {Family::unconfirmedRequest, 2, "09 12 1C 02 00 00 04 2C 00 00 00 0A 39 00 4E 09 55 2E 44 41 AC 00 00 2F 4F"},
    {Family::unconfirmedRequest, 3,
     "09 01 1C 02 00 00 04 2C 00 00 00 02 3E 19 10 3F 49 04 59 64 69 05 7B 00 48 69 89 00 99 01 A9 00 B9 03 CE 5E 0C "
     "42 A0 33 33 1A 04 80 2C 3F 80 00 00 3C 42 A0 00 00 5F CF"},
    {Family::unconfirmedRequest, 4,
     "09 05 19 01 2E 44 3F C0 00 00 0E 0C 02 00 00 01 1C 00 00 00 01 29 55 4E 44 42 C8 00 00 4F 0F 2F"},
    {Family::unconfirmedRequest, 5, "0C 02 00 04 D2 1E 09 07 1F 29 01 3B 00 48 69"},
    {Family::unconfirmedRequest, 6, "A4 7D 01 01 03 B4 00 00 00 00"},
    {Family::unconfirmedRequest, 7, "3D 06 01 02 03 04 05 FF"},
    {Family::unconfirmedRequest, 8, "09 00 1B 3F FF FF"},
    {Family::unconfirmedRequest, 9, "A4 7D 01 01 03 B4 00 00 00 00"},
    {Family::unconfirmedRequest, 10, "09 16 19 08 2E 09 07 21 01 09 06 21 02 09 07 19 03 21 03 2F 39 01"},
    {Family::unconfirmedRequest, 11,
     "09 12 1C 02 00 00 04 29 3C 4E 0C 00 00 00 0A 1E 09 57 19 02 2E 44 41 AC 00 00 2F 3C 0B 00 00 00 1F 4F"},
    {Family::unconfirmedRequest, 13, "21 07 72 00 4D 72 05 53"},
    {Family::unconfirmedRequest, 14, "21 07 71 00 71 00 C4 02 00 00 01 61 09"},
    {Family::confirmedRequest, 0, "09 01 1C 00 00 00 02 29 03 3E 19 10 3F 4A 00 41 5E 19 11 5F"},
    {Family::confirmedRequest, 1, "09 12 1C 02 00 00 04 2C 00 00 00 0A 39 00 4E 09 55 2E 44 41 AC 00 00 2F 4F"},
    {Family::confirmedRequest, 2,
     "09 01 1C 02 00 00 04 2C 00 00 00 02 3E 19 10 3F 49 04 59 64 69 05 7B 00 48 69 89 00 99 01 A9 00 B9 03 CE 5E 0C "
     "42 A0 33 33 1A 04 80 2C 3F 80 00 00 3C 42 A0 00 00 5F CF"},
    {Family::confirmedRequest, 5, "09 01 1C 00 00 00 01 29 01 39 3C"},
    {Family::confirmedRequest, 6, "C4 00 00 00 01 0E 31 00 21 01 0F"},
    {Family::confirmedRequest, 7, "C4 02 80 00 01 1E 31 00 21 02 61 AA 60 1F"},
    {Family::confirmedRequest, 8, "0C 0E 00 00 01 19 4B 3E C4 0E 00 00 01 3F"},
    {Family::confirmedRequest, 9, "0C 0E 00 00 01 19 4B 3E C4 0E 00 00 01 3F"},
    {Family::confirmedRequest, 10, "0E 09 02 0F 1E 09 55 2E 44 41 AC 00 00 2F 1F"},
    {Family::confirmedRequest, 11, "C4 00 00 00 01"},
    {Family::confirmedRequest, 12, "0C 02 00 01 F4 1C 05 40 00 01"},
    {Family::confirmedRequest, 14, "0C 00 00 00 01 1E 09 55 09 4D 1F 0C 00 00 00 02 1E 09 55 19 00 1F"},
    {Family::confirmedRequest, 15, "0C 00 00 00 01 19 55 29 02 3E 44 41 AC 00 00 3F 49 10"},
    {Family::confirmedRequest, 16,
     "0C 00 40 00 01 1E 09 55 2E 44 41 AC 00 00 2F 39 08 1F 0C 00 40 00 02 1E 09 55 2E 00 2F 09 51 2E 11 2F 1F"},
    // A Binary Output's Polarity of 9, which the property cannot take: the element is marked out of range.
    {Family::confirmedRequest, 16, "0C 01 00 00 01 1E 09 54 2E 91 09 2F 1F", "a value out of range"},
    {Family::confirmedRequest, 17, "09 18 19 00 2C 01 02 03 04"},
    {Family::confirmedRequest, 18,
     "09 05 19 01 2E 44 3F C0 00 00 0E 0C 02 00 00 01 1C 00 00 00 01 29 55 4E 44 42 C8 00 00 4F 0F 2F"},
    {Family::confirmedRequest, 19, "0C 02 00 04 D2 1E 09 07 1F 29 01 3B 00 48 69"},
    {Family::confirmedRequest, 20, "09 01 1C 00 00 00 04"},
    {Family::confirmedRequest, 26, "0C 05 00 00 01 19 83 3E 21 00 31 05 3F"},
    {Family::confirmedRequest, 27, "09 01 1D 08 01 02 03 04 05 06 07 08 29 00"},
    {Family::confirmedRequest, 28, "09 12 1C 00 00 00 0A 29 01 39 3C 4E 09 57 19 02 4F 5C 3F 80 00 00"},
    {Family::confirmedRequest, 29, "0C 06 00 00 09"},
    {Family::confirmedRequest, 30, "09 12 19 01 29 3C 39 05 4E 0C 00 00 00 0A 1E 0E 09 55 0F 29 01 1F 4F"},
    {Family::confirmedRequest, 31,
     "09 12 1C 02 00 00 04 29 3C 4E 0C 00 00 00 0A 1E 09 57 19 02 2E 44 41 AC 00 00 2F 3C 0B 00 00 00 1F 4F"},
    {Family::acknowledgement, 6, "10 1E 31 00 21 02 61 0A 62 0B 0C 1F"},
    {Family::acknowledgement, 7, "0C 0F 40 00 01"},
    {Family::acknowledgement, 10, "C4 00 00 00 01"},
    {Family::acknowledgement, 12, "0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F"},
    {Family::acknowledgement, 14,
     "0C 00 00 00 01 1E 29 55 39 01 5E 91 02 91 32 5F 29 2D 5E 91 02 91 20 5F 29 55 4E 44 41 AC 00 00 4F 1F"},
    {Family::acknowledgement, 18,
     "09 05 19 01 2E 44 3F C0 00 00 0E 0C 02 00 00 01 1C 00 00 00 01 29 55 4E 44 42 C8 00 00 4F 0F 2F"},
    {Family::acknowledgement, 26,
     "0C 05 00 00 01 19 83 3A 05 C0 49 01 5E 0E A4 7C 05 01 03 B4 0C 00 00 00 0F 1E 2C 3F 80 00 00 1F 5F 69 01"},
    {Family::acknowledgement, 29,
     "0E 0C 00 00 00 02 19 03 2A 05 60 3E 19 01 19 01 19 01 3F 49 00 5A 05 E0 6E 21 0F 21 0F 21 14 6F 0C 00 00 00 02 "
     "19 03 2A 05 60 3E 19 01 19 01 19 01 3F 49 00 5A 05 E0 6E 21 0F 21 0F 21 14 6F 0F 19 01"},
    {Family::acknowledgement, 33, "0C 0F 40 00 01 1E 1F 29 01"},
    {Family::acknowledgement, 34,
     "0E 09 01 1E A4 7C 01 01 01 B4 0C 00 00 00 1F 2E 31 FF 2F 59 05 6E 91 01 91 02 6F 7E 82 00 80 7F 89 FF 9A AB CD "
     "0F"},
    {Family::error, 0, "93 40 00 23 93 40 00 2D"},
    {Family::error, 1, "93 40 00 23 93 40 00 2D"},
    {Family::error, 2, "93 40 00 23 93 40 00 2D"},
    {Family::error, 3, "93 40 00 23 93 40 00 2D"},
    {Family::error, 4, "93 40 00 23 93 40 00 2D"},
    {Family::error, 5, "93 40 00 23 93 40 00 2D"},
    {Family::error, 6, "93 40 00 23 93 40 00 2D"},
    {Family::error, 7, "93 40 00 23 93 40 00 2D"},
    {Family::error, 8, "0E 91 02 91 20 0F 19 00"},
    {Family::error, 9, "0E 91 02 91 20 0F 19 00"},
    {Family::error, 10, "0E 91 02 91 20 0F 19 00"},
    {Family::error, 11, "93 40 00 23 93 40 00 2D"},
    {Family::error, 12, "93 40 00 23 93 40 00 2D"},
    {Family::error, 14, "93 40 00 23 93 40 00 2D"},
    {Family::error, 15, "93 40 00 23 93 40 00 2D"},
    {Family::error, 16, "0E 91 02 91 20 0F 1E 0C 00 00 00 01 19 55 29 01 1F"},
    {Family::error, 17, "93 40 00 23 93 40 00 2D"},
    {Family::error, 18, "0E 91 02 91 20 0F 19 00 29 00 3E 21 01 3F"},
    {Family::error, 19, "93 40 00 23 93 40 00 2D"},
    {Family::error, 20, "93 40 00 23 93 40 00 2D"},
    {Family::error, 21, "93 40 00 23 93 40 00 2D"},
    {Family::error, 22, "0E 91 06 91 23 0F 1E 21 01 21 FF 1F"},
    {Family::error, 23, "93 40 00 23 93 40 00 2D"},
    {Family::error, 26, "93 40 00 23 93 40 00 2D"},
    {Family::error, 27, "93 40 00 23 93 40 00 2D"},
    {Family::error, 28, "93 40 00 23 93 40 00 2D"},
    {Family::error, 29, "93 40 00 23 93 40 00 2D"},
    {Family::error, 30, "1E 0C 00 00 00 0A 1E 09 55 1F 2E 91 01 91 1F 2F 1F"},
    {Family::error, 31, "93 40 00 23 93 40 00 2D"},
    {Family::error, 32, "93 40 00 23 93 40 00 2D"},
    {Family::error, 33, "93 40 00 23 93 40 00 2D"},
    {Family::error, 34, "0E 91 02 91 20 0F 1A 00 41"},
    {Family::error, 127, "93 40 00 23 93 40 00 2D"},
    {Family::pdu, 0,
     "0C 00 40 00 01 1E 09 55 2E 44 41 AC 00 00 2F 39 08 1F 0C 00 40 00 02 1E 09 55 2E 00 2F 09 51 2E 11 2F 1F"},
    {Family::pdu, 1, "10 01 C4 02 05 EF 9E C4 00 00 00 01 75 07 00 42 72 6F 6E 7A 65"},
    {Family::pdu, 2, "20 00 01"},
    {Family::pdu, 3, "30 00 0C 0C 02 00 00 01 1C FF FF FF FF 2C FF FF FF FF 3E 21 07 3F"},
    {Family::pdu, 4, "41 01 02 02"},
    {Family::pdu, 5, "50 01 1E 1E 0C 00 00 00 01 1E 09 55 1F 2E 91 02 91 2C 2F 1F"},
    {Family::pdu, 6, "60 01 02"},
    {Family::pdu, 7, "70 01 00"},
};

// Makes an empty object of the class that a sample's family and code name, and hands its ownership
// to the caller. The sample's octets play no part here, so decoding them is a separate step. The
// result can be null, for a PDU or for a datatype that the factory does not know, and a caller has
// to test for that before it decodes. The casts from the plain number check no range, so it is
// left to each factory what a code without a class gives.
std::unique_ptr<BACnetObjectBase> Make(Family family, unsigned code) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point here
  // when a family is added. Without a case of its own, a new family would end at the null below.
  switch (family) {
    case Family::value: {
      std::unique_ptr<BACnetObjectBase> value = BACnetAbstractSyntaxType::ObjectFactory(Datatype(code));
      return dynamic_cast<const BACnetStackUnknownAPDU*>(value.get()) ? nullptr : std::move(value);
    }
    // Unconfirmed services are numbered apart from confirmed ones, so code 8 here and code 8 among
    // the confirmed requests name unrelated services, and the cast has to match the family.
    case Family::unconfirmedRequest:
      return BACnetUnconfirmedServiceRequest::BACnetUnconfirmedRequestFactory(UnconfirmedService(code));
    case Family::confirmedRequest:
      return BACnetConfirmedServiceRequest::BACnetConfirmedRequestFactory(ConfirmedService(code));
    // An acknowledgement shares its service number with the request that it answers but has a
    // class of its own. Code 12, for one, has a row in both families with different octets, so the
    // family must pick the factory.
    case Family::acknowledgement:
      return BACnetConfirmedServiceACK::BACnetConfirmedServiceACKFactory(ConfirmedService(code));
    // An error is also looked up by the confirmed service that failed. Many services have the same
    // octets in their error rows, yet the code is still passed on, because the factory chooses by
    // service.
    case Family::error:
      return BACnetErrorBase::BACnetErrorFactory(ConfirmedService(code));
    // No factory is called for a PDU, so {Family::pdu, 6, "60 01 02"} gives null although the row
    // is a proper sample. Code that walks the whole table has to treat this family separately.
    case Family::pdu:
      break;
  }
  return nullptr;
}

// Gives the words for a family in a failure message. It returns a pointer to a string literal,
// which outlives the call although the array of pointers does not, and it allocates nothing, so it
// can also be used while allocations fail.
const char* NameOf(Family family) {
  // The order of these names has to follow the order of the enumerators in Family, counted from 0.
  // The switch in Make goes by name and would survive a reordering, but here it would silently
  // attach the wrong words to a sample.
  constexpr const char* kNames[] = {"value", "unconfirmed request", "confirmed request", "acknowledgement", "error",
                                    "PDU"};
  // The index is not checked. Six names cover the values 0 to 5, so a family added without a name
  // here would read past the end of the array.
  return kNames[static_cast<size_t>(family)];
}

namespace {

// The marks that a value and each value that it shows carry beside its octets, in the order of its tree: whether it is
// valid (a copy does not take the context tag, which its holder gives it), the out-of-range octets of a date or time,
// and the marks of a property value (a value that the property cannot take, one skipped for its character set, a
// priority outside 1 to 16). Two values whose octets and content are equal may still differ here, as a value that was
// not checked against its property does.
void AddMarks(const IRenderable& node, std::string& marks, unsigned depth) {
  // Bounds the recursion. The value passed in has depth 0, so 65 levels are written, 0 to 64, and
  // whatever lies deeper leaves no trace. Two values that differ only below that level therefore
  // have the same marks.
  constexpr unsigned kDeepest = 64;
  // The return comes before the opening bracket is written, so the brackets stay balanced where
  // the walk is cut off.
  if (depth > kDeepest) return;
  // The brackets keep the shape of the tree in the string. A valid value that shows two valid ones
  // gives "(v(v)(v))", while a chain of three gives "(v(v(v)))"; without brackets both would read
  // "vvv".
  marks += '(';
  // The node is known only as something that can be rendered, so its class is asked for at run
  // time. One that is not a BACnetObjectBase gets neither letter, which keeps it distinct from a
  // value that is not valid, shown as '-'.
  if (const auto* value = dynamic_cast<const BACnetObjectBase*>(&node)) {
    marks += value->IsValid() ? 'v' : '-';
  }
  // This is tested apart from the validity above, so the text follows whichever letter was written
  // and one mark does not hide the other.
  if (const auto* primitive = dynamic_cast<const BACnetPrimitiveBase*>(&node);
      primitive && primitive->HasOutOfRangeOctets()) {
    marks += " octets out of range";
  }
  // The three marks are independent, so a property value can carry several at once. They are added
  // in a fixed order, which lets two strings be compared directly: the same marks give the same
  // text. The leading space keeps each one apart from the letter or mark before it.
  if (const auto* property = dynamic_cast<const BACnetPropertyValue*>(&node)) {
    if (property->IsValueOutOfRange()) marks += " value out of range";
    if (property->HasUnsupportedCharacterSet()) marks += " unsupported character set";
    if (property->HadPriorityOutOfRange()) marks += " priority out of range";
  }
  // Each level has a list of its own, which stays alive while the values in it are visited.
  // Sharing one list through the recursion would change it under the loop that is reading it.
  RenderElementList elements;
  node.GetElements(elements);
  for (const RenderElement& element : elements) {
    // An element without a nested value is skipped and leaves nothing in the string, not even
    // brackets. Its content is therefore not compared through the marks, and a difference there
    // has to be found by comparing the octets or the rendered content.
    if (element.value) AddMarks(*element.value, marks, depth + 1);
  }
  // Closes the node only after its nested values, so their marks stand inside its brackets, behind
  // its own.
  marks += ')';
}

}  // namespace

// Gives the marks of a whole tree as one string, to be compared for equality with those of another
// value, such as a copy or a clone. The result is not empty even for a value without marks, which
// gives at least "()". The string grows as the walk goes on and no FailingAllocator::Pause is
// taken here, so a caller that runs while allocations fail has to take one itself.
std::string MarksOf(const IRenderable& value) {
  std::string marks;
  // The depth starts at 0, on which the limit in AddMarks counts.
  AddMarks(value, marks, 0);
  return marks;
}

// Further encodings, one for each case named beside them, with the out-of-range case given twice,
// for REAL and for Unsigned. Unlike the rows of kSamples they carry no family or code, so Make
// cannot be asked for their object from the row alone and the reader of the list has to know the
// class. The views point to string literals, which last as long as the program, but the vector
// itself is filled during static initialisation, as kSamples is.
const std::vector<std::string_view> kFaultParameterSamples = {
    "6E 0E 44 00 00 00 00 0F 1E 44 42 C8 00 00 1F 6F",           // out of range, REAL
    "6E 0E 21 0A 0F 1E 21 14 1F 6F",                             // out of range, Unsigned
    "3E 0E 91 03 91 05 0F 1E 0C 05 40 00 01 19 A0 1F 3F",        // life safety
    "1E 0E 75 06 00 41 4C 41 52 4D 71 00 0F 1F",                 // character string
    "5E 0E 0C 00 00 00 01 19 6F 29 02 3C 02 00 00 07 0F 5F",     // status flags
    "7E 0E 0C 0E C0 00 01 1A 01 CF 0F 7F",                       // listed
    "2E 09 07 19 02 2E 21 05 0E 0C 00 00 00 01 19 55 0F 2F 2F",  // extended
    "4E 0E B9 01 0F 4F",                                         // state
    "08",                                                        // none
};

}  // namespace QVRBACnetStack::OutOfMemorySweep
