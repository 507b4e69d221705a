#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "platform/Descriptor.h"
#include "platform/net/EventLoop.h"
#include "platform/net/HeldHead.h"
#include "platform/net/LwsContext.h"

/// A connection that a listener holds back from libwebsockets: its head is still coming (`HeadHold`), or its answer
/// has gone while the peer may still be sending (`AnsweredDrain`). Each lives in a list of its holder's, which keeps
/// its address while it moves between them.
struct HeldConnection {
  Descriptor socket;
  std::string peer;
  std::chrono::steady_clock::time_point deadline;
  HeldHead head{LwsContext::kMostHeadOctets};
  std::unique_ptr<ReadWatch> watch;
  bool isComplete = false;
  size_t lowWater = 1;      // octets that must be waiting before the socket reads as readable
  size_t keptInSocket = 0;  // the last octet taken of the head, while it is the last in the socket
  bool failed = false;
  bool isAnswered = false;  // what the peer still sends is read and dropped until it closes or the time is up
  size_t droppedInPeriod = 0;
  std::chrono::steady_clock::time_point periodEnd;
  bool isPaused = false;  // it has been read as much as a period allows
  // While it waits for its turn at being read, the list that it waits in, and its place there; its watch is paused.
  std::list<HeldConnection*>* turnList = nullptr;
  std::list<HeldConnection*>::iterator turn;
  std::list<HeldConnection>::iterator place;  // in the holder's list that it is in

  /// A socket that waits for its turn is not watched: it stays readable, and would wake the loop. Once in a list it
  /// keeps its place there.
  void WaitForTurn(std::list<HeldConnection*>& turns) {
    if (turnList) return;
    if (watch) watch->Pause();
    turn = turns.insert(turns.end(), this);
    turnList = &turns;
  }
  void LeaveTurns() {
    if (!turnList) return;
    turnList->erase(turn);
    turnList = nullptr;
  }

  /// The socket reads as readable only once this many octets wait. False when it cannot be set.
  bool SetLowWater(size_t octets);
};
