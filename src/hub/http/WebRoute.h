#pragma once

#include <span>
#include <string_view>

#include "hub/http/HttpMessage.h"

namespace QVRSc {

// One route of a part of the web interface, in a table that says both how a request is answered and which methods a
// path takes.
template <class Owner>
struct WebRoute {
  std::string_view method;  // "GET" or "POST"
  std::string_view path;
  bool isFolder;  // every path that begins with `path`
  void (*answer)(Owner& owner, const HttpRequest& request, HttpResponse& response);

  bool Takes(std::string_view at) const { return isFolder ? at.starts_with(path) : at == path; }
};

// Answers with the first route for the request's method and path; false when there is none.
template <class Owner>
bool AnswerByRoute(std::span<const WebRoute<Owner>> routes, Owner& owner, const HttpRequest& request,
                   HttpResponse& response) {
  for (const WebRoute<Owner>& route : routes) {
    if (route.method != request.method || !route.Takes(request.path)) continue;
    route.answer(owner, request, response);
    return true;
  }
  return false;
}

template <class Owner>
void AddMethodsAt(std::span<const WebRoute<Owner>> routes, std::string_view path, AllowedMethods& methods) {
  for (const WebRoute<Owner>& route : routes) {
    if (route.Takes(path)) methods.Add(route.method);
  }
}

}  // namespace QVRSc
