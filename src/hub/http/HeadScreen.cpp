#include "hub/http/HeadScreen.h"

#include <libwebsockets.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "common/HttpStatus.h"
#include "common/Text.h"
#include "platform/net/HeadEnd.h"
#include "platform/net/LwsContext.h"

namespace QVRSc {
namespace {

// The library keeps each line of a header that it knows, each query argument and the target in one table of this
// size; it closes a connection whose head needs more, without an answer.
constexpr size_t kMostFragments = WSI_TOKEN_COUNT - 8;
// Those that the library takes.
constexpr std::string_view kMethods[] = {"GET", "POST", "PUT", "HEAD", "OPTIONS", "PATCH", "DELETE"};

// RFC 9110 section 5.6.2.
bool IsToken(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// RFC 9110 section 5.5 and RFC 9112 section 2.2: a line ends with CR LF or LF alone.
bool HasNulOrBareCr(std::string_view line) { return line.find_first_of(std::string_view("\0\r", 2)) != line.npos; }

bool IsControl(unsigned char c) { return c < ' ' || c == 0x7F; }

// RFC 9112 section 3.2 and RFC 3986 sections 2.1 and 3.5. The library decodes the target as it reads it, and an
// encoded NUL, CR or LF ends its request line there; it answers a "%" that begins no encoding with a page of its own.
const char* TargetFault(std::string_view target) {
  for (size_t at = 0; at < target.size(); ++at) {
    const unsigned char c = target[at];
    if (IsControl(c)) return "the request target holds a control character";
    if (c == '#') return "the request target holds a fragment";
    if (c != '%') continue;
    const auto isHexDigit = [](char digit) { return std::isxdigit(static_cast<unsigned char>(digit)) != 0; };
    if (at + 2 >= target.size() || !isHexDigit(target[at + 1]) || !isHexDigit(target[at + 2])) {
      return "the request target holds a % that begins no percent-encoding";
    }
    const std::string_view encoded = target.substr(at + 1, 2);
    if (encoded == "00" || encoded == "0a" || encoded == "0A" || encoded == "0d" || encoded == "0D") {
      return "the request target holds an encoded NUL, CR or LF";
    }
  }
  return nullptr;
}

// Whether a comma-separated list of tokens holds one, in any case.
bool ListsToken(std::string_view list, std::string_view token) {
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    if (ToLower(TrimSpaces(list.substr(start, comma - start))) == token) return true;
    start = comma + 1;
  }
  return false;
}

struct LibraryName {
  std::string text;  // in lower case, without the colon or space that ends it
  bool isHeader;
};

// The names in the library's table of headers, methods and versions.
const std::vector<LibraryName>& LibraryNames() {
  static const std::vector<LibraryName> names = [] {
    std::vector<LibraryName> list;
    for (int token = 0; token < WSI_TOKEN_COUNT; ++token) {
      const auto* name = reinterpret_cast<const char*>(lws_token_to_string(static_cast<lws_token_indexes>(token)));
      if (!name || !*name) continue;
      LibraryName& entry = list.emplace_back(name, false);
      entry.isHeader = entry.text.ends_with(':');
      if (entry.isHeader || entry.text.ends_with(' ')) entry.text.pop_back();
    }
    return list;
  }();
  return names;
}

bool IsLibraryHeader(std::string_view name) {
  return std::ranges::any_of(LibraryNames(),
                             [name](const LibraryName& known) { return known.isHeader && known.text == name; });
}

// The library's reader of header names stalls on a name that it does not know as a header and that begins one of its
// names or is the name of a method, waiting for ever for a colon that it has already passed. The server reads no such
// header: the line can be dropped.
bool StallsTheLibrary(std::string_view name) {
  return !IsLibraryHeader(name) && std::ranges::any_of(LibraryNames(), [name](const LibraryName& known) {
    return known.text.starts_with(name) && (known.text.size() > name.size() || !known.isHeader);
  });
}

struct Edit {
  size_t start, end;  // octets of the head that `text` replaces
  std::string text;
};

// RFC 9112 section 3.2.2: a server takes a target in absolute form, and its authority in place of any Host.
struct AbsoluteTarget {
  std::string_view authority;
  std::string originForm;
};

std::optional<AbsoluteTarget> ReadAbsoluteTarget(std::string_view target) {
  const size_t schemeEnd = target.find("://");
  if (schemeEnd == target.npos) return std::nullopt;
  const std::string scheme = ToLower(target.substr(0, schemeEnd));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  const std::string_view rest = target.substr(schemeEnd + 3);
  const size_t authorityEnd = std::min(rest.find_first_of("/?"), rest.size());
  AbsoluteTarget absolute{rest.substr(0, authorityEnd), std::string(rest.substr(authorityEnd))};
  if (!absolute.originForm.starts_with('/')) absolute.originForm.insert(0, "/");
  return absolute;
}

class Screen {
 public:
  Screen(std::string_view head, OfferedUpgrade upgrade) : head_(head), upgrade_(upgrade) {}

  HeadScreening Run() {
    const size_t start = HeadEnd::EmptyLinesBefore(head_);
    const size_t end = HeadEnd::Find(head_);
    size_t position = start;
    const std::optional<Line> requestLine = HeadEnd::NextLine(head_, position);
    if (!requestLine) return Refuse(HttpStatus::kRequestHeaderFieldsTooLarge, kTooLong);
    if (!ReadRequestLine(*requestLine)) return screening_;

    std::vector<Edit> hostEdits;
    // The line that ends at the head's end is the empty one.
    for (std::optional<Line> line; (line = HeadEnd::NextLine(head_, position)) && line->end != end;) {
      if (!ReadHeaderLine(*line, hostEdits)) return screening_;
    }
    if (position == head_.npos) return Refuse(HttpStatus::kRequestHeaderFieldsTooLarge, kTooLong);
    // RFC 6455 section 4.2.1: a server refuses a handshake without its key, even one that it would not take.
    if (isWebSocketUpgrade_ && !hasWebSocketKey_) {
      return Refuse(HttpStatus::kBadRequest, "the WebSocket upgrade has no Sec-WebSocket-Key", "RFC 6455");
    }
    if (fragments_ > kMostFragments) {
      return Refuse(HttpStatus::kRequestHeaderFieldsTooLarge,
                    "the request has more header fields than the server keeps");
    }
    // More than one Host makes its own answer.
    if (absolute_ && hostEdits.size() <= 1) {
      edits_.insert(edits_.end(), hostEdits.begin(), hostEdits.end());
      edits_.front().text += "Host: " + std::string(absolute_->authority) + "\r\n";
    }
    return Rewrite(start);
  }

 private:
  static constexpr const char* kTooLong = "the request head is longer than 4096 octets";

  using Line = HeadEnd::Line;

  HeadScreening& Refuse(int status, const char* fault, const char* standard = nullptr) {
    screening_.status = status;
    screening_.fault = fault;
    screening_.standard = standard;
    return screening_;
  }

  // Refuses, for a step that answers whether the head may go on.
  bool Fails(int status, const char* fault) {
    Refuse(status, fault);
    return false;
  }

  // RFC 9112 section 3, and RFC 9110 sections 2.5 and 9.1.
  bool ReadRequestLine(const Line& request) {
    const std::string_view line = request.text;
    const size_t firstSpace = line.find(' ');
    const size_t secondSpace = line.find(' ', firstSpace + 1);
    screening_.method = line.substr(0, firstSpace);
    if (firstSpace != line.npos) screening_.target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    if (HasNulOrBareCr(line)) return Fails(HttpStatus::kBadRequest, "the request line holds a NUL or a bare CR");
    const std::string_view version = secondSpace == line.npos ? "" : line.substr(secondSpace + 1);
    if (!IsToken(screening_.method) || screening_.target.empty() || version.find(' ') != version.npos) {
      return Fails(HttpStatus::kBadRequest, "the request line is not a method, a target and a version");
    }
    if (version.size() != 8 || !version.starts_with("HTTP/") || !std::isdigit(version[5]) || version[6] != '.' ||
        !std::isdigit(version[7])) {
      return Fails(HttpStatus::kBadRequest, "the request line's HTTP version is malformed");
    }
    if (version[5] != '1') return Fails(HttpStatus::kHttpVersionNotSupported, "the server speaks HTTP/1.1");
    // RFC 9110 section 9.3.6: CONNECT asks for a tunnel, which only a proxy makes.
    if (screening_.method == "CONNECT") {
      return Fails(HttpStatus::kNotImplemented, "the server is no proxy, and makes no tunnel for CONNECT");
    }
    if (std::ranges::find(kMethods, screening_.method) == std::end(kMethods)) {
      return Fails(HttpStatus::kNotImplemented,
                   "the server does not know the method (method names are case-sensitive)");
    }

    if (const char* fault = TargetFault(screening_.target)) return Fails(HttpStatus::kBadRequest, fault);

    absolute_ = ReadAbsoluteTarget(screening_.target);
    if (absolute_ && (absolute_->authority.empty() || absolute_->authority.find('@') != std::string_view::npos)) {
      return Fails(HttpStatus::kBadRequest, "the target's authority is empty or holds user information");
    }
    // RFC 9112 section 3.2: the asterisk form is for OPTIONS; the authority form, for CONNECT, is refused above.
    const std::string_view target = screening_.target;
    if (!absolute_ && !target.starts_with('/') && !(target == "*" && screening_.method == "OPTIONS")) {
      return Fails(HttpStatus::kBadRequest, "the request target is neither a path nor an absolute URI");
    }
    const std::string_view path = absolute_ ? std::string_view(absolute_->originForm) : target;
    if (const size_t query = path.find('?'); query != path.npos) {
      fragments_ += 1 + std::ranges::count(path.substr(query), '&');
    }
    if (absolute_) {
      edits_.push_back({request.start, request.end,
                        Format("%.*s %s %.*s\r\n", static_cast<int>(screening_.method.size()), screening_.method.data(),
                               absolute_->originForm.c_str(), static_cast<int>(version.size()), version.data())});
    }
    return true;
  }

  // RFC 9112 section 5 and RFC 9110 section 5.5.
  bool ReadHeaderLine(const Line& header, std::vector<Edit>& hostEdits) {
    const std::string_view line = header.text;
    Edit drop{header.start, header.end, ""};
    if (line.front() == ' ' || line.front() == '\t') {
      return Fails(HttpStatus::kBadRequest, "a header line is folded (obs-fold)");
    }
    if (HasNulOrBareCr(line)) return Fails(HttpStatus::kBadRequest, "a header field holds a NUL or a bare CR");
    const size_t colon = line.find(':');
    if (colon == line.npos || colon == 0) return Fails(HttpStatus::kBadRequest, "a header line has no colon");
    if (line[colon - 1] == ' ' || line[colon - 1] == '\t') {
      return Fails(HttpStatus::kBadRequest, "a header name is followed by whitespace before its colon");
    }
    if (!IsToken(line.substr(0, colon))) return Fails(HttpStatus::kBadRequest, "a header name is not a token");
    const std::string name = ToLower(line.substr(0, colon));
    if (name == "host") hostEdits.push_back(drop);
    // RFC 9110 section 7.8: the server speaks HTTP/1.1 alone and ignores an upgrade, which the library would agree
    // to, or close the connection for, before the Host has been checked.
    if (name == "upgrade") {
      isWebSocketUpgrade_ = isWebSocketUpgrade_ || ListsToken(line.substr(colon + 1), "websocket");
      if (upgrade_ == OfferedUpgrade::ignored) {
        edits_.push_back(std::move(drop));
        return true;
      }
    }
    hasWebSocketKey_ = hasWebSocketKey_ || name == "sec-websocket-key";
    if (IsLibraryHeader(name)) {
      ++fragments_;
      TrimValue(header, colon, name);
    } else if (StallsTheLibrary(name)) {
      edits_.push_back(std::move(drop));
    }
    return true;
  }

  // RFC 9110 section 5.5: whitespace around a value is not part of it. The library skips only spaces before it, so
  // that "Upgrade:\twebsocket" and "Upgrade: websocket " would not be the upgrade that they are.
  void TrimValue(const Line& header, size_t colon, const std::string& name) {
    const std::string_view value = header.text.substr(colon + 1);
    const std::string trimmed = TrimSpaces(value);
    const size_t read = std::min(value.find_first_not_of(' '), value.size());
    // A Host that the target's authority replaces goes as it is.
    if (value.substr(read) == trimmed || (name == "host" && absolute_)) return;
    edits_.push_back({header.start, header.end, std::string(header.text.substr(0, colon)) + ": " + trimmed + "\r\n"});
  }

  HeadScreening& Rewrite(size_t start) {
    screening_.replaced = start;
    if (edits_.empty()) return screening_;
    std::ranges::sort(edits_, {}, &Edit::start);
    std::string& text = screening_.replacement;
    size_t copied = start;
    for (const Edit& edit : edits_) {
      text.append(head_.substr(copied, edit.start - copied)).append(edit.text);
      copied = edit.end;
    }
    screening_.replaced = copied;
    if (text.size() > LwsContext::kMostReplacementOctets) {
      return Refuse(HttpStatus::kRequestHeaderFieldsTooLarge, "the request head is too long");
    }
    return screening_;
  }

  std::string_view head_;
  OfferedUpgrade upgrade_;
  HeadScreening screening_;
  std::optional<AbsoluteTarget> absolute_;
  std::vector<Edit> edits_;  // the request line's first
  size_t fragments_ = 2;     // the target and the version
  bool isWebSocketUpgrade_ = false;
  bool hasWebSocketKey_ = false;
};

}  // namespace

const char* RefusalPhrase(int status) {
  switch (status) {
    case HttpStatus::kBadRequest:
      return "Bad Request";
    case HttpStatus::kRequestHeaderFieldsTooLarge:
      return "Request Header Fields Too Large";
    case HttpStatus::kNotImplemented:
      return "Not Implemented";
    default:
      return "HTTP Version Not Supported";
  }
}

HeadScreening ScreenRequestHead(std::string_view head, OfferedUpgrade upgrade) { return Screen(head, upgrade).Run(); }

std::string RefusalText(const HeadScreening& screening) {
  const int status = screening.status;
  std::string body = status == HttpStatus::kBadRequest ? "bad request: " : ToLower(RefusalPhrase(status)) + ": ";
  const char* standard = screening.standard                                   ? screening.standard
                         : status == HttpStatus::kBadRequest                  ? "RFC 9112"
                         : status == HttpStatus::kRequestHeaderFieldsTooLarge ? "RFC 6585"
                                                                              : "RFC 9110";
  body.append(screening.fault).append(" (").append(standard).append(").\n");
  return Format(
             "HTTP/1.1 %d %s\r\ncontent-type: text/plain\r\ncontent-length: %zu\r\nx-content-type-options: nosniff\r\n"
             "connection: close\r\n\r\n",
             status, RefusalPhrase(status), body.size()) +
         body;
}

LwsContext::HeadVerdict VerdictOf(HeadScreening&& screening) {
  LwsContext::HeadVerdict verdict;
  if (screening.status != 0) {
    verdict.answer = RefusalText(screening);
  } else {
    verdict.replaced = screening.replaced;
    verdict.replacement = std::move(screening.replacement);
  }
  return verdict;
}

}  // namespace QVRSc
