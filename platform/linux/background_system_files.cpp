/*
 * Read hands back the cached text and queues the path; the single worker takes queued paths in
 * sorted order and refreshes the cache, all under one mutex.
 */
#include "background_system_files.h"

namespace pixelune {

BackgroundSystemFiles::BackgroundSystemFiles(SystemFiles& files)
    : files_(files), worker_([this] { Run(); }) {}

BackgroundSystemFiles::~BackgroundSystemFiles() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  // Waits for a file read in progress; paths still queued are dropped.
  worker_.join();
}

std::optional<std::string> BackgroundSystemFiles::Read(std::string_view path) {
  std::optional<std::string> text;
  {
    std::lock_guard lock(mutex_);
    const std::string key(path);
    if (const auto it = last_.find(key); it != last_.end()) text = it->second;
    wanted_.insert(key);
  }
  wake_.notify_one();
  return text;
}

bool BackgroundSystemFiles::Idle() {
  std::lock_guard lock(mutex_);
  return wanted_.empty() && !busy_;
}

void BackgroundSystemFiles::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !wanted_.empty(); });
    if (stop_) return;
    const std::string path = *wanted_.begin();
    wanted_.erase(wanted_.begin());
    // The path has already left wanted_, so this keeps Idle false until its text is stored.
    busy_ = true;
    // Unlocked during the slow read, so callers of Read are not held up.
    lock.unlock();
    std::optional<std::string> text = files_.Read(path);
    lock.lock();
    last_[path] = std::move(text);
    busy_ = false;
  }
}

}  // namespace pixelune
