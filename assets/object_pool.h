#pragma once

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace assets {

// A stack of idle elements for reuse: Get hands out the most recently released one. The pool
// never makes elements itself; the optional callbacks see each element handed out and taken back.
template <class T>
class ObjectPool {
 public:
  using Action = std::function<void(T&)>;

  ObjectPool(Action actionOnGet = nullptr, Action actionOnRelease = nullptr)
      : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

  int CountInactive() const { return static_cast<int>(m_Stack.size()); }

  // The most recently released element; std::logic_error when the pool is empty.
  T Get() {
    if (m_Stack.empty()) throw std::logic_error("ObjectPool.Get: the pool holds no element");
    T element = std::move(m_Stack.back());
    m_Stack.pop_back();
    if (m_ActionOnGet) m_ActionOnGet(element);
    return element;
  }

  // Takes an element back. Releasing the element that was released last is logged as an error
  // (and still pushed, as the caller asked).
  void Release(T element) {
    if (!m_Stack.empty() && m_Stack.back() == element)
      engine::Log::Error(
          "Internal error. Trying to destroy object that is already released to pool.");
    if (m_ActionOnRelease) m_ActionOnRelease(element);
    m_Stack.push_back(std::move(element));
  }

 private:
  std::vector<T> m_Stack;
  Action m_ActionOnGet;
  Action m_ActionOnRelease;
};

}  // namespace assets
