#pragma once

#include <functional>
#include <string>
#include <string_view>

/// Answers in the clear on the socket of a TLS session that the library is about to close, because its peer sent
/// something else, such as a plain HTTP request, where the hello belongs. What the peer has sent so far is read first
/// and given to `answer`, whose text is written before the sending side ends: closing a socket with unread octets
/// would reset the connection, and the peer could lose the answer.
void AnswerInClear(int socket, const std::function<std::string(std::string_view received)>& answer);
