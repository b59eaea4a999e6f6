/*
 * Numbers objects from one atomic counter starting at 1; a copy draws its own number and starts
 * out not destroyed.
 */
#include "engine/object.h"

#include <atomic>

namespace engine {
namespace {
int NextInstanceId() {
  static std::atomic<int> next{1};
  return next++;
}
}  // namespace

Object::Object(std::string name) : name_(std::move(name)), instance_id_(NextInstanceId()) {}

Object::Object(const Object& other)
    : std::enable_shared_from_this<Object>(), name_(other.name_), instance_id_(NextInstanceId()) {}

}  // namespace engine
