#include "engine/bundle/json_reading.h"

#include <stdexcept>

#include "engine/bundle/bundle_format.h"

namespace engine::json_reading {
namespace {

const Json* Member(const Json& object, std::string_view key) {
  auto it = object.find(key);
  // The pointer refers into the document and is valid only while that stays alive and unchanged.
  return it == object.end() ? nullptr : &*it;
}

// Does not test the depth of the object itself; callers do that first. The members count as one
// level deeper.
PropertyValue::Object ObjectMembers(const Json& object, int depth) {
  PropertyValue::Object members;
  for (auto& [key, member] : object.items())
    members.emplace(key, ToPropertyValue(member, depth + 1));
  return members;
}

// Being noreturn, it lets callers use the member right after the type check without an else
// branch.
[[noreturn]] void WrongType(std::string_view key, std::string_view expected) {
  throw std::runtime_error("'" + std::string(key) + "' must be " + std::string(expected));
}

}  // namespace

Json Parse(std::span<const std::uint8_t> bytes) {
  try {
    return Json::parse(bytes.begin(), bytes.end());
  } catch (const Json::exception& e) {
    // Translates the library's exception, so callers need to catch only std::runtime_error.
    throw std::runtime_error(std::string("not valid JSON: ") + e.what());
  }
}

const Json& RequireObject(const Json& value, std::string_view what) {
  if (!value.is_object()) throw std::runtime_error(std::string(what) + " must be a JSON object");
  return value;
}

std::string RequireString(const Json& object, std::string_view key) {
  const Json* member = Member(object, key);
  if (!member) throw std::runtime_error("'" + std::string(key) + "' is missing");
  if (!member->is_string()) WrongType(key, "a text");
  return member->get<std::string>();
}

std::string OptionalString(const Json& object, std::string_view key, std::string fallback) {
  const Json* member = Member(object, key);
  if (!member) return fallback;
  // An explicit null counts as present, so it is refused here and does not select the fallback.
  if (!member->is_string()) WrongType(key, "a text");
  return member->get<std::string>();
}

double OptionalNumber(const Json& object, std::string_view key, double fallback) {
  const Json* member = Member(object, key);
  if (!member) return fallback;
  if (!member->is_number()) WrongType(key, "a number");
  return member->get<double>();
}

int OptionalInt(const Json& object, std::string_view key, int fallback) {
  const Json* member = Member(object, key);
  if (!member) return fallback;
  // Judges how the number is written: 3 passes, while 3.0 is stored as a float and is refused.
  if (!member->is_number_integer()) WrongType(key, "a whole number");
  const auto value = member->get<std::int64_t>();
  // Compared at 64 bits, before narrowing: 2147483647 passes and 2147483648 is refused.
  if (value < INT32_MIN || value > INT32_MAX) WrongType(key, "a 32-bit whole number");
  return static_cast<int>(value);
}

bool OptionalBool(const Json& object, std::string_view key, bool fallback) {
  const Json* member = Member(object, key);
  if (!member) return fallback;
  if (!member->is_boolean()) WrongType(key, "true or false");
  return member->get<bool>();
}

void RequireNumbers(const Json& object, std::string_view key, std::span<float> out) {
  const Json* member = Member(object, key);
  const std::string expected = "an array of " + std::to_string(out.size()) + " numbers";
  if (!member) throw std::runtime_error("'" + std::string(key) + "' is missing");
  // The length of out sets the exact count required: two numbers for a vec3 are an error and are
  // not padded.
  if (!member->is_array() || member->size() != out.size()) WrongType(key, expected);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!(*member)[i].is_number()) WrongType(key, expected);
    // Elements are written as they are checked, so out may be partly filled when a later one
    // throws.
    out[i] = (*member)[i].get<float>();
  }
}

glm::vec2 OptionalVec2(const Json& object, std::string_view key, glm::vec2 fallback) {
  // Absence is tested first because RequireNumbers treats a missing member as an error.
  if (!Member(object, key)) return fallback;
  float v[2];
  RequireNumbers(object, key, v);
  return {v[0], v[1]};
}

glm::vec3 OptionalVec3(const Json& object, std::string_view key, glm::vec3 fallback) {
  if (!Member(object, key)) return fallback;
  float v[3];
  RequireNumbers(object, key, v);
  return {v[0], v[1], v[2]};
}

const Json& OptionalArray(const Json& object, std::string_view key) {
  // Static, so the returned reference stays valid when the key is absent. Otherwise it points into
  // object, which the caller must keep alive while iterating.
  static const Json empty = Json::array();
  const Json* member = Member(object, key);
  if (!member) return empty;
  if (!member->is_array()) WrongType(key, "an array");
  return *member;
}

PropertyValue ToPropertyValue(const Json& value, int depth) {
  // A value at depth 64 is accepted and one at 65 throws, which bounds the recursion. An empty
  // array at depth 64 still passes, as it has no items to descend into.
  if (depth > kMaxJsonDepth)
    throw std::runtime_error("values are nested deeper than " + std::to_string(kMaxJsonDepth));
  switch (value.type()) {
    case Json::value_t::boolean:
      return PropertyValue(value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // All numbers become double, so integers beyond 2^53 can lose their last digits:
      // 9007199254740993 turns into 9007199254740992.
      return PropertyValue(value.get<double>());
    case Json::value_t::string:
      return PropertyValue(value.get<std::string>());
    case Json::value_t::array: {
      PropertyValue::Array items;
      items.reserve(value.size());
      for (const Json& item : value) items.push_back(ToPropertyValue(item, depth + 1));
      return PropertyValue(std::move(items));
    }
    case Json::value_t::object:
      return PropertyValue(ObjectMembers(value, depth));
    // JSON null ends here and becomes a default-constructed value.
    default:
      return PropertyValue();
  }
}

Json FromPropertyValue(const PropertyValue& value) {
  if (const auto* flag = value.Get<bool>()) return *flag;
  if (const auto* number = value.Get<double>()) return *number;
  if (const auto* text = value.Get<std::string>()) return *text;
  if (const auto* items = value.Get<PropertyValue::Array>()) {
    Json array = Json::array();
    for (const PropertyValue& item : *items) array.push_back(FromPropertyValue(item));
    return array;
  }
  if (const auto* members = value.Get<PropertyValue::Object>()) {
    Json object = Json::object();
    for (const auto& [key, member] : *members) object[key] = FromPropertyValue(member);
    return object;
  }
  return nullptr;
}

PropertyValue::Object ToPropertyObject(const Json& object, std::string_view key, int depth) {
  const Json* member = Member(object, key);
  if (!member) return {};
  if (!member->is_object()) WrongType(key, "an object");
  // Repeated here because this path enters ObjectMembers directly, without passing the check in
  // ToPropertyValue.
  if (depth > kMaxJsonDepth)
    throw std::runtime_error("values are nested deeper than " + std::to_string(kMaxJsonDepth));
  return ObjectMembers(*member, depth);
}

}  // namespace engine::json_reading
