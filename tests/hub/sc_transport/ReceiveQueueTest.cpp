#include <gmock/gmock.h>

#include <map>
#include <sstream>

#include "hub/sc_transport/ScConnection.h"
#include "hub/sc_transport/ScReceiveQueue.h"

namespace {

struct ReceiveQueue : testing::Test {
  ReceiveQueue() {
    for (const char* name : {"a", "b", "c"}) {
      connections[name] = std::make_shared<ScConnection>();
      connections[name]->peer.name = name;
    }
  }

  /// In the order of the words: "b2" is a frame of b with that payload, "b!" a close of b.
  void Queue(const std::string& words) {
    std::istringstream input(words);
    for (std::string word; input >> word;) {
      const auto& connection = connections[word.substr(0, 1)];
      if (word[1] == '!') {
        queue.QueueStatusEvent(connection, ScWebSocketStatus::closed, 0);
      } else {
        queue.PushFrame(connection, {word.begin(), word.end()});
      }
    }
  }

  /// The payloads of the next frames, in the order that the stack takes them.
  std::string Pop(int count = 1000) {
    std::string popped;
    for (ScReceivedFrame frame; count-- > 0 && queue.PopFrame(frame);) {
      popped += std::string(frame.payload.begin(), frame.payload.end());
    }
    return popped;
  }

  /// The connection of the status change that may go to the stack now, "none" when none may.
  std::string NextStatus() {
    ScStatusEvent event;
    return queue.PopStatusEvent(event) ? event.connectionString : "none";
  }

  ScReceiveQueue queue;
  std::map<std::string, std::shared_ptr<ScConnection>> connections;
};

TEST_F(ReceiveQueue, EachTakesWhatItHadWaitingInTurnAndKeepsItsOrder) {
  Queue("a1 a2 a3 b1 c1 c2");
  EXPECT_EQ(queue.Size(), 6U);
  EXPECT_EQ(Pop(5), "a1a2a3b1c1");
  // What comes during a turn waits for the next, behind those that came back meanwhile.
  Queue("b2 c3 a4");
  EXPECT_EQ(Pop(), "c2b2a4c3");
  for (const auto& [name, connection] : connections) EXPECT_EQ(connection->waitingFrames, 0U) << name;
}

TEST_F(ReceiveQueue, AFloodersTurnEndsAtItsShare) {
  const size_t share = ScReceiveQueue::kMostFramesInATurn;
  std::string flood, firstTurn;
  for (size_t frame = 0; frame < share + 3; ++frame) flood += "a" + std::to_string(frame) + " ";
  for (size_t frame = 0; frame < share; ++frame) firstTurn += "a" + std::to_string(frame);
  Queue(flood + "b1");
  EXPECT_EQ(Pop(share + 1), firstTurn + "b1");
  EXPECT_EQ(Pop(), "a" + std::to_string(share) + "a" + std::to_string(share + 1) + "a" + std::to_string(share + 2));
}

TEST_F(ReceiveQueue, ATurnEndsOnceItsFramesHaveMadeTheirShareOfCopies) {
  Queue("a1 a2 a3 b1");
  EXPECT_EQ(Pop(1), "a1");
  queue.ChargeSends(ScReceiveQueue::kMostSendsInATurn - 1);
  EXPECT_EQ(Pop(1), "a2");
  queue.ChargeSends(1);
  EXPECT_EQ(Pop(), "b1a3");

  // What the last frame of a turn made is not charged to the next.
  Queue("a1 b1 b2");
  EXPECT_EQ(Pop(1), "a1");
  queue.ChargeSends(ScReceiveQueue::kMostSendsInATurn);
  EXPECT_EQ(Pop(), "b1b2");
}

TEST_F(ReceiveQueue, ATurnEndsOnceItsFramesHaveTakenTheirShareOfTime) {
  const auto share = ScReceiveQueue::kLongestTurn;
  Queue("a1 a2 a3 b1");
  EXPECT_EQ(Pop(1), "a1");
  queue.ChargeTime(share - std::chrono::nanoseconds(1));
  EXPECT_EQ(Pop(1), "a2");
  queue.ChargeTime(std::chrono::nanoseconds(1));
  EXPECT_EQ(Pop(), "b1a3");

  // A turn that ended with its frames leaves none of its time to the next.
  Queue("a1 a2 b1");
  EXPECT_EQ(Pop(1), "a1");
  queue.ChargeTime(share - std::chrono::nanoseconds(1));
  EXPECT_EQ(Pop(1), "a2");
  Queue("a3 a4");
  EXPECT_EQ(Pop(2), "b1a3");
  queue.ChargeTime(std::chrono::nanoseconds(1));
  Queue("b2");
  EXPECT_EQ(Pop(), "a4b2");
}

TEST_F(ReceiveQueue, ForgettingAConnectionInItsTurnGivesTheNextAWholeTurn) {
  Queue("a1 a2 b1 b2 b3 c1");
  EXPECT_EQ(Pop(1), "a1");
  queue.PurgeConnection("a");
  EXPECT_EQ(Pop(), "b1b2b3c1");

  // Forgetting another leaves the turn under way as it was: a3, which came during it, waits for a's next.
  Queue("a1 a2 b1 c1");
  EXPECT_EQ(Pop(1), "a1");
  Queue("a3");
  queue.PurgeConnection("b");
  EXPECT_EQ(Pop(), "a2c1a3");
}

TEST_F(ReceiveQueue, AStatusWaitsForTheFramesOfItsConnectionThatCameBeforeIt) {
  Queue("a1 a2 b1 a! c! b2 b!");
  EXPECT_EQ(NextStatus(), "c");
  EXPECT_EQ(NextStatus(), "none");
  EXPECT_EQ(Pop(3), "a1a2b1");
  EXPECT_EQ(NextStatus(), "a");
  EXPECT_EQ(NextStatus(), "none") << "b2 came before b's status";
  EXPECT_EQ(Pop(), "b2");
  EXPECT_EQ(NextStatus(), "b");
}

TEST_F(ReceiveQueue, ForgetsAllOfOneConnectionAndKeepsTheOthersTurns) {
  Queue("a1 b1 a2 a! c1");
  queue.PurgeConnection("a");
  EXPECT_EQ(queue.Size(), 2U);
  EXPECT_EQ(connections["a"]->waitingFrames, 0U);
  EXPECT_EQ(NextStatus(), "none") << "nothing of a is left to report";
  EXPECT_EQ(Pop(), "b1c1");
}

}  // namespace
