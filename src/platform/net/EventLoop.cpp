#include "platform/net/EventLoop.h"

#include <uv.h>

#include "platform/net/PollList.h"

namespace {

// Closing one handle can close the next, but only a few deep.
constexpr int kMostClosingRuns = 100;

}  // namespace

std::unique_ptr<EventLoop> EventLoop::Create(PollList& pollList) {
  auto loop = std::make_unique<uv_loop_t>();
  if (uv_loop_init(loop.get()) != 0) return nullptr;
  return std::unique_ptr<EventLoop>(new EventLoop(pollList, std::move(loop)));
}

EventLoop::EventLoop(PollList& pollList, std::unique_ptr<uv_loop_t> loop)
    : pollList_(pollList), loop_(std::move(loop)) {
  pollList_.SetPollDescriptor(uv_backend_fd(loop_.get()), POLLIN);
}

EventLoop::~EventLoop() {
  pollList_.RemovePollDescriptor(uv_backend_fd(loop_.get()));
  FinishClosing();
  uv_loop_close(loop_.get());
}

void EventLoop::RunOnce() { uv_run(loop_.get(), UV_RUN_NOWAIT); }

bool EventLoop::HasPendingWork() const { return uv_loop_alive(loop_.get()) && uv_backend_timeout(loop_.get()) == 0; }

void EventLoop::FinishClosing() {
  for (int run = 0; run < kMostClosingRuns && uv_loop_alive(loop_.get()); ++run) RunOnce();
}

ReadWatch::ReadWatch(EventLoop& loop, int descriptor, std::function<void()> onReadable)
    : onReadable_(std::move(onReadable)) {
  auto handle = std::make_unique<uv_poll_t>();
  if (uv_poll_init(loop.Handle(), handle.get(), descriptor) != 0) return;
  handle_ = handle.release();
  handle_->data = this;
  uv_poll_start(handle_, UV_READABLE, &ReadWatch::OnReady);
}

void ReadWatch::OnReady(uv_poll_t* ready, int, int) { static_cast<ReadWatch*>(ready->data)->onReadable_(); }

void ReadWatch::Pause() {
  if (!handle_ || isPaused_) return;
  isPaused_ = true;
  uv_poll_stop(handle_);
}

void ReadWatch::Resume() {
  if (!handle_ || !isPaused_) return;
  isPaused_ = false;
  uv_poll_start(handle_, UV_READABLE, &ReadWatch::OnReady);
}

ReadWatch::~ReadWatch() {
  if (!handle_) return;
  uv_close(reinterpret_cast<uv_handle_t*>(handle_),
           [](uv_handle_t* closed) { delete reinterpret_cast<uv_poll_t*>(closed); });
}
