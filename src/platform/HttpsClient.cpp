/*
 * Sends one HTTP request through libcurl and turns the outcome into either an answer or a phrase
 * that says why there is none. HttpsClientSend checks the URL before libcurl is touched, then a
 * Transfer sets up its handle, runs it and collects the body through a callback. Setup steps don't
 * return errors: the first one stays in `setupError_`, which Perform looks at once before it
 * sends. The request is only referred to, so it must outlive the Transfer.
 */
#include "platform/HttpsClient.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <memory>

#include "platform/DottedQuad.h"
#include "platform/HttpUrl.h"

namespace {

constexpr char kTlsRefusedText[] = "the server's certificate or TLS settings were not accepted";

HttpsClientResult NoAnswer(std::string error) {
  HttpsClientResult result;
  result.error = std::move(error);
  return result;
}

std::string CertificateErrorText(long verifyResult) {
  switch (verifyResult) {
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return "the server's certificate has expired or is not yet valid";
    // libcurl compares the name itself, after OpenSSL accepted the chain and before it records that verdict.
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return "the server's certificate is for another name";
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return "the server's certificate is not from a trusted authority";
    case X509_V_ERR_CERT_REVOKED:
      return "the server's certificate is revoked";
    default:
      return kTlsRefusedText;
  }
}

// `verifyResult` matters only when the peer's verification failed; callers without a transfer
// leave it out.
std::string ErrorText(CURLcode code, long verifyResult = X509_V_OK) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return "timed out";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "the server's name could not be resolved (no DNS / offline?)";
    case CURLE_COULDNT_CONNECT:
      return "could not connect to the server";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return "the connection was reset";
    case CURLE_PEER_FAILED_VERIFICATION:
      return CertificateErrorText(verifyResult);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return kTlsRefusedText;
    default:
      return "WinHTTP error " + std::to_string(code);  // The wording is the same on every system; the number is curl's.
  }
}

// One request on a libcurl handle of its own, so nothing carries over: no connection, cookie or cache.
class Transfer {
 public:
  explicit Transfer(const HttpsClientRequest& request) : request_(request) {}

  HttpsClientResult Perform(HttpUrl url) {
    if (!handle_) return NoAnswer(ErrorText(CURLE_FAILED_INIT));
    SetTarget(std::move(url));
    SetTimeouts();
    SetHeaders();
    SetBody();
    Set(CURLOPT_WRITEFUNCTION, &Transfer::OnBodyBytes);
    Set(CURLOPT_WRITEDATA, this);
    if (setupError_ != CURLE_OK) return NoAnswer(ErrorText(setupError_));

    const CURLcode code = curl_easy_perform(handle_.get());
    // This goes before the look at `code`: a body that is too large makes libcurl report a write
    // error, whose text would hide the real reason.
    if (tooLarge_) return NoAnswer("the answer is larger than " + std::to_string(request_.maxAnswerBytes) + " bytes");
    if (code != CURLE_OK) return NoAnswer(ErrorText(code, Info(CURLINFO_SSL_VERIFYRESULT)));
    return {.answered = true,
            .status = static_cast<int32_t>(Info(CURLINFO_RESPONSE_CODE)),
            .body = std::move(body_),
            .error = {},
            .serverTime = ServerTime()};
  }

 private:
  template <class Value>
  void Set(CURLoption option, Value value) {
    // After a failure the later options are skipped, so the first error is the one reported. The
    // value goes through a variadic call that converts nothing to the type libcurl expects, so
    // numeric options need a real long or curl_off_t, as in 1L.
    if (setupError_ == CURLE_OK) setupError_ = curl_easy_setopt(handle_.get(), option, value);
  }

  long Info(CURLINFO what) const {
    long value = 0;
    curl_easy_getinfo(handle_.get(), what, &value);
    return value;
  }

  // libcurl's defaults do the rest: chain and name are verified against the system's authorities, redirects are not
  // followed, no credentials are offered, and the proxy comes from the environment.
  void SetTarget(HttpUrl url) {
    if (IsLocalHostName(url.host)) Set(CURLOPT_PROXY, "");
    url.host = WithDecimalOctets(url.host);
    // libcurl copies this string, so the temporary may go once the call returns.
    Set(CURLOPT_URL, (url.Origin() + url.path).c_str());
    // Without this libcurl would resolve "/../" and "/./" in the path before sending it.
    Set(CURLOPT_PATH_AS_IS, 1L);
    // This replaces only the method's word in the request line; whether a body is sent is decided
    // in SetBody.
    Set(CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    Set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
    // This is the lowest version accepted, not the only one.
    Set(CURLOPT_SSLVERSION, long{CURL_SSLVERSION_TLSv1_2});
  }

  // With a timeout of 10000 ms, name lookup and connecting together get 10 s, a transfer slower
  // than one byte a second is given up after 10 s, and the whole request ends after 40 s at the
  // latest.
  void SetTimeouts() {
    constexpr long kPhases = 4;  // Resolve, connect, send, receive.
    const long timeoutMs = request_.timeoutMs;
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process when
    // a request runs on another thread.
    Set(CURLOPT_NOSIGNAL, 1L);
    Set(CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    Set(CURLOPT_QUICK_EXIT, 1L);  // Or the clean-up would wait for a name lookup that has already timed out.
    Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounded up to whole seconds: 1500 ms becomes 2 s, and 500 ms becomes 1 s instead of 0, which
    // would switch the check off.
    Set(CURLOPT_LOW_SPEED_TIME, (timeoutMs + 999) / 1000);
    Set(CURLOPT_TIMEOUT_MS, kPhases * timeoutMs);  // Ends an answer that trickles in for ever.
  }

  // "Name;" is libcurl's way to send an empty value, and "Name:" keeps it from adding that header by itself.
  void SetHeaders() {
    for (const auto& [name, value] : request_.headers) AddHeader(value.empty() ? name + ";" : name + ": " + value);
    // For a POST libcurl would otherwise add a form content type of its own. These lines only
    // suppress such defaults: a Content-Type from the request is earlier in the list and is still
    // sent.
    for (const char* unwanted : {"Accept:", "Content-Type:", "Expect:"}) AddHeader(unwanted);
    // libcurl keeps the pointer and does not copy the list, so `headers_` must stay alive until
    // the transfer is over.
    Set(CURLOPT_HTTPHEADER, headers_.get());
    Set(CURLOPT_USERAGENT, request_.userAgent.c_str());
  }

  void AddHeader(const std::string& line) {
    curl_slist* list = curl_slist_append(headers_.get(), line.c_str());
    if (!list) setupError_ = CURLE_OUT_OF_MEMORY;
    // Appending changes the head only for the first line. Resetting to the same head later would
    // free the list in use; after a failed append the old list stays owned here.
    if (!headers_) headers_.reset(list);
  }

  void SetBody() {
    // A POST without a body still goes through here, so that it is sent as a POST of length 0.
    if (request_.body.empty() && request_.method != "POST") return;
    // The explicit size lets the body hold zero bytes; else libcurl would measure it as a C
    // string. The body itself is not copied and stays in the request.
    Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    Set(CURLOPT_POSTFIELDS, request_.body.data());
  }

  static size_t OnBodyBytes(char* bytes, size_t /*one*/, size_t count, void* user) {
    auto& self = *static_cast<Transfer*>(user);
    // `body_` never grows past the limit, so the subtraction cannot wrap. With a limit of 65536
    // and 65000 bytes held, a piece of 536 still fits and one of 537 does not.
    self.tooLarge_ = count > self.request_.maxAnswerBytes - self.body_.size();
    // Taking fewer bytes than were offered makes libcurl abort the transfer.
    if (self.tooLarge_) return 0;
    self.body_.append(bytes, count);
    return count;
  }

  int64_t ServerTime() const {
    curl_header* date = nullptr;
    if (curl_easy_header(handle_.get(), "Date", 0, CURLH_HEADER, -1, &date) != CURLHE_OK) return 0;
    // curl_getdate gives -1 for a date it cannot read, which becomes 0 here.
    return std::max<int64_t>(curl_getdate(date->value, nullptr), 0);
  }

  const HttpsClientRequest& request_;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers_{nullptr, curl_slist_free_all};
  // Declared after `headers_` and so destroyed before it: the handle is gone before the list it
  // points to is freed.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle_{curl_easy_init(), curl_easy_cleanup};
  CURLcode setupError_ = CURLE_OK;
  std::string body_;
  bool tooLarge_ = false;
};

}  // namespace

HttpsClientResult HttpsClientSend(const HttpsClientRequest& request) {
  std::optional<HttpUrl> url = ParseHttpUrl(request.url);
  if (!url) return NoAnswer("not an http(s) URL: " + request.url);
  if (url->scheme == "http" && !IsLocalHostName(url->host)) {
    return NoAnswer("plain http is only allowed to this computer (127.0.0.1); use https");
  }

  // Runs once, even when several threads send their first request together. The result is kept, so
  // a failed start fails every later request too.
  static const CURLcode libraryStart = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (libraryStart != CURLE_OK) return NoAnswer(ErrorText(libraryStart));
  return Transfer(request).Perform(std::move(*url));
}
