/*
 * Looks up a member by key in an object value; the returned pointer refers into that value's own
 * map.
 */
#include "engine/bundle/property_value.h"

namespace engine {

const PropertyValue* PropertyValue::Find(std::string_view key) const {
  const Object* object = Get<Object>();
  if (!object) return nullptr;
  auto it = object->find(key);
  return it == object->end() ? nullptr : &it->second;
}

}  // namespace engine
