#include "stack/Log.h"

namespace QVRBACnetStack {

class Frame {
 public:
  bool Send();
  bool Answer();
  bool Close();
};

// Its line is built whole from the words and the name that each caller hands it.
static bool Refuse(const char* what, const char* reporter) {
  return LogSite::As(reporter).Error("Failed to build %s", what);
}

bool Frame::Send() { return Refuse("the outgoing Segment-ACK", "QVRBACnetStack::Frame::Send"); }

bool Frame::Answer() { return Refuse("the outgoing Abort", "QVRBACnetStack::Frame::Answer"); }

bool Frame::Close() { return Refuse("the closing frame", "QVRBACnetStack::Frame::Close"); }

}  // namespace QVRBACnetStack
