/*
 * Queues text chunks for each listener and streams them out on the thread that calls pump. A
 * listener is registered by subscribe, fed by publish or finished by end, while its pump loop
 * takes chunks from the front and drops the listener once the loop stops. Queues, ended flags and
 * the open flag are shared under one mutex, and a condition variable wakes the pumps after a
 * change.
 */
#include "emulator/EventHub.h"

#include <algorithm>

namespace zorvan::emulator {

std::shared_ptr<EventHub::Subscriber> EventHub::subscribe(std::string key, std::vector<std::string> initialChunks,
                                                         std::optional<std::chrono::steady_clock::time_point> endsAt,
                                                         std::string endChunk) {
  auto subscriber = std::make_shared<Subscriber>();
  subscriber->key = std::move(key);
  subscriber->endsAt = endsAt;
  subscriber->endChunk = std::move(endChunk);
  // Queued before the subscriber joins the list, so these chunks go out ahead of anything
  // published and need no lock.
  for (auto& chunk : initialChunks) subscriber->chunks.push_back(std::move(chunk));
  std::lock_guard lock(mutex_);
  subscribers_.push_back(subscriber);
  return subscriber;
}

void EventHub::publish(const std::function<std::optional<std::string>(const std::string& key)>& chunkFor) {
  {
    std::lock_guard lock(mutex_);
    // chunkFor runs with the mutex held, so it must not call back into the hub; an empty optional
    // skips that subscriber.
    for (const auto& subscriber : subscribers_) {
      if (subscriber->ended) continue;
      if (auto chunk = chunkFor(subscriber->key)) subscriber->chunks.push_back(std::move(*chunk));
    }
  }
  changed_.notify_all();
}

void EventHub::end(const std::function<bool(const std::string& key)>& which, const std::string& lastChunk) {
  {
    std::lock_guard lock(mutex_);
    for (const auto& subscriber : subscribers_) {
      if (subscriber->ended || !which(subscriber->key)) continue;
      // Queued before ended is set, since publish adds nothing to an ended subscriber. pump
      // empties the queue before it looks at the flag, so this chunk is still sent.
      if (!lastChunk.empty()) subscriber->chunks.push_back(lastChunk);
      subscriber->ended = true;
    }
  }
  changed_.notify_all();
}

std::size_t EventHub::count(const std::function<bool(const std::string& key)>& which) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(subscribers_.begin(), subscribers_.end(), [&](const auto& s) {
    return !s->ended && which(s->key);
  }));
}

void EventHub::setOpen(bool open) {
  {
    std::lock_guard lock(mutex_);
    open_ = open;
  }
  changed_.notify_all();
}

void EventHub::drop(const std::shared_ptr<Subscriber>& subscriber) {
  std::lock_guard lock(mutex_);
  subscribers_.erase(std::remove(subscribers_.begin(), subscribers_.end(), subscriber), subscribers_.end());
}

void EventHub::pump(const std::shared_ptr<Subscriber>& subscriber, const StreamWriter& write,
                    const std::string& keepAlive, std::chrono::milliseconds interval) {
  // Short waits, so a client that left is noticed even when nothing is sent.
  const auto step = std::min(interval, std::chrono::milliseconds(100));
  auto quietSince = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (open_) {
    if (!subscriber->chunks.empty()) {
      std::string chunk = std::move(subscriber->chunks.front());
      subscriber->chunks.pop_front();
      // A slow client must not block publishers, so the chunk is moved out first and written
      // without the lock.
      lock.unlock();
      const bool written = write(chunk);
      lock.lock();
      if (!written) break;
      quietSince = std::chrono::steady_clock::now();
      continue;
    }
    if (subscriber->ended) break;
    // Tested only once the queue is empty. With an endChunk, the next turn sends it and the turn
    // after that stops at ended.
    if (subscriber->endsAt && std::chrono::steady_clock::now() >= *subscriber->endsAt) {
      if (!subscriber->endChunk.empty()) subscriber->chunks.push_back(subscriber->endChunk);
      subscriber->ended = true;
      continue;
    }
    changed_.wait_for(lock, step);
    if (subscriber->chunks.empty() && std::chrono::steady_clock::now() - quietSince >= interval) {
      lock.unlock();
      const bool written = write(keepAlive);
      lock.lock();
      if (!written) break;
      quietSince = std::chrono::steady_clock::now();
    }
  }
  subscriber->ended = true;
  // drop takes the same mutex, so it has to be released first.
  lock.unlock();
  drop(subscriber);
}

}  // namespace zorvan::emulator
