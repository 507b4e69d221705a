/*
 * Translates between HTTP and FeedbackSender for the feedback dialog: whether feedback can be
 * sent, taking a message, and how a message fared. A post is answered while its delivery may still
 * be running, so the answer carries only a number, and the outcome has to be asked for with that
 * number. Refusals from FeedbackSender pass through with their own status and texts.
 */
#include "hub/update/FeedbackRoutes.h"

#include "common/Json.h"
#include "hub/http/Answers.h"
#include "hub/http/LocalAccess.h"
#include "hub/update/FeedbackSender.h"
#include "hub/update/UpdateService.h"

namespace {

const char* StateName(FeedbackState state) {
  if (state == FeedbackState::sending) return "sending";
  return state == FeedbackState::sent ? "sent" : "failed";
}

}  // namespace

void HandlePostFeedback(FeedbackSender& sender, const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response) {
  // Access and content type are settled before Submit, which counts a message it accepts against
  // the limits.
  if (!CertPortal::AuthorizeLocalPage(request, response, "send feedback", "about")) return;
  if (!HasJsonBody(request)) {
    return SendAboutError(response, HttpStatus::kUnsupportedMediaType, "the body must be JSON",
                          "Send Content-Type: application/json.");
  }
  const auto result = sender.Submit(request.body, request.peer);
  if (const auto* refusal = std::get_if<FeedbackRefusal>(&result)) {
    return SendAboutError(response, refusal->status, refusal->error, refusal->fix);
  }

  const std::string json = JsonObjectOf({{"ok", JsonBool(true)}, {"id", std::to_string(std::get<uint64_t>(result))}});
  // Accepted and not OK, since the send has only been started and can still end as failed.
  CertPortal::SendJson(response, HttpStatus::kAccepted, json);
}

void HandleFeedbackInfo(const FeedbackSender& sender, const QVRSc::HttpRequest& request,
                        QVRSc::HttpResponse& response) {
  constexpr char kNotLocalReason[] = "Feedback can be sent only from the hub's own computer (http://127.0.0.1).";
  const FeedbackSettings& settings = sender.GetSettings();
  const bool isLocal = CertPortal::IsLocalRequest(request);

  // The reason is filled in only when being on another computer is the sole obstacle. Without a
  // service address or a key, "available" is false and the reason is empty.
  const std::string json =
      JsonObjectOf({{"available", JsonBool(settings.CanSend() && isLocal)},
                    {"reason", JsonString(settings.CanSend() && !isLocal ? kNotLocalReason : "")},
                    {"service", JsonString(FeedbackServiceOrigin(settings))},
                    {"app", JsonString(kUpdateAppId)},
                    {"version", JsonString(settings.version)},
                    {"diagnostics", JsonString(settings.diagnosticsText ? settings.diagnosticsText() : "")},
                    {"maxMessageBytes", std::to_string(kMaxFeedbackCommentBytes)}});
  CertPortal::SendJson(response, HttpStatus::kOk, json);
}

void HandleFeedbackStatus(const FeedbackSender& sender, const QVRSc::HttpRequest& request,
                          QVRSc::HttpResponse& response) {
  const std::optional<FeedbackRecord> record = sender.FindRecord(GetQueryNumber(request, "id", LeadingSpace::skipped));
  // Also the answer for a message that was accepted but has since been pushed out by twenty newer
  // ones.
  if (!record) return SendAboutError(response, HttpStatus::kNotFound, "no such message", "Send it again from /about.");

  const std::string json = JsonObjectOf({{"id", std::to_string(record->id)},
                                         {"state", JsonString(StateName(record->state))},
                                         {"message", JsonString(record->message)}});
  CertPortal::SendJson(response, HttpStatus::kOk, json);
}
