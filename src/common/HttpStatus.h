/*
 * Names HTTP status codes as plain `int` constants in a namespace, so that they pass without a
 * cast wherever a number is wanted. `inline` lets any number of source files include them and
 * share one definition. They stand in ascending order.
 */
#pragma once

// The status codes that the hub answers with (RFC 9110, section 15).
namespace HttpStatus {
inline constexpr int kOk = 200;
inline constexpr int kAccepted = 202;
inline constexpr int kMovedPermanently = 301;
inline constexpr int kBadRequest = 400;
inline constexpr int kUnauthorized = 401;
inline constexpr int kForbidden = 403;
inline constexpr int kNotFound = 404;
inline constexpr int kMethodNotAllowed = 405;
inline constexpr int kConflict = 409;
inline constexpr int kLengthRequired = 411;
inline constexpr int kContentTooLarge = 413;
inline constexpr int kUnsupportedMediaType = 415;
inline constexpr int kTooManyRequests = 429;
inline constexpr int kRequestHeaderFieldsTooLarge = 431;
inline constexpr int kInternalServerError = 500;
inline constexpr int kNotImplemented = 501;
inline constexpr int kServiceUnavailable = 503;
inline constexpr int kHttpVersionNotSupported = 505;
}  // namespace HttpStatus
