// The three routes behind the About page's feedback dialog.
#pragma once

#include "hub/http/HttpMessage.h"

class FeedbackSender;

// POST /api/feedback, only from the hub's own computer.
void HandlePostFeedback(FeedbackSender& sender, const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response);

// GET /api/feedback/info
void HandleFeedbackInfo(const FeedbackSender& sender, const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response);

// GET /api/feedback/status?id=N
void HandleFeedbackStatus(const FeedbackSender& sender, const QVRSc::HttpRequest& request,
                          QVRSc::HttpResponse& response);
