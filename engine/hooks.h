#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "engine/object.h"

namespace engine {

// Runs one lifecycle hook; an exception ends only that call and is logged with where it happened.
template <class Fn>
void RunHook(const Object& target, std::string_view hook, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Error(std::string(hook) + " of " + target.name() + " failed: " + e.what());
  } catch (...) {
    Log::Error(std::string(hook) + " of " + target.name() + " failed with an unknown error");
  }
}

}  // namespace engine
