// Working lists for walks that run every frame and may nest (a callback of one walk starts
// another of the same kind). Each nesting depth keeps its own buffer for the life of the
// thread, so after the first frames such walks allocate nothing; a list is handed out
// empty and must not outlive the scope that took it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <class T>
class ScratchList {
 public:
  ScratchList() {
    auto& pool = Pool();
    if (pool.size() == Depth()) pool.push_back(std::make_unique<std::vector<T>>());
    _list = pool[Depth()++].get();
    _list->clear();
  }
  ~ScratchList() {
    _list->clear();
    --Depth();
  }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;

  std::vector<T>& operator*() { return *_list; }
  std::vector<T>* operator->() { return _list; }

 private:
  // Buffers are held by pointer: a deeper walk that adds a buffer must not move the ones
  // that outer walks are using.
  static std::vector<std::unique_ptr<std::vector<T>>>& Pool() {
    thread_local std::vector<std::unique_ptr<std::vector<T>>> pool;
    return pool;
  }
  static std::size_t& Depth() {
    thread_local std::size_t depth = 0;
    return depth;
  }
  std::vector<T>* _list;
};
