#pragma once

#include <tuple>
#include <type_traits>

namespace engine {

// Copies of some process-wide variables, written back when the object goes: code that changes
// them for a while (a test, say) leaves them as it found them. An area names its settings once,
// as an alias of this type next to them.
template <auto*... Variables>
class ScopedValues {
 public:
  ScopedValues() : saved_(*Variables...) {}
  ~ScopedValues() {
    std::apply([](const auto&... saved) { ((*Variables = saved), ...); }, saved_);
  }
  ScopedValues(const ScopedValues&) = delete;
  ScopedValues& operator=(const ScopedValues&) = delete;

 private:
  std::tuple<std::remove_pointer_t<decltype(Variables)>...> saved_;
};

}  // namespace engine
