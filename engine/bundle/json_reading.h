#pragma once

// Reading helpers for the JSON assets. Internal to the bundle code: only .cpp files include it,
// so the JSON library stays out of the widely included headers.

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "engine/bundle/property_value.h"

namespace engine::json_reading {

using Json = nlohmann::json;

// Parses bytes as one JSON document; throws std::runtime_error "not valid JSON: ..." otherwise.
Json Parse(std::span<const std::uint8_t> bytes);

// Each getter throws std::runtime_error naming the key when the member has the wrong type; the
// optional forms return the fallback when the member is absent.
const Json& RequireObject(const Json& value, std::string_view what);
std::string RequireString(const Json& object, std::string_view key);
std::string OptionalString(const Json& object, std::string_view key, std::string fallback);
double OptionalNumber(const Json& object, std::string_view key, double fallback);
int OptionalInt(const Json& object, std::string_view key, int fallback);
bool OptionalBool(const Json& object, std::string_view key, bool fallback);
glm::vec2 OptionalVec2(const Json& object, std::string_view key, glm::vec2 fallback);
glm::vec3 OptionalVec3(const Json& object, std::string_view key, glm::vec3 fallback);
// An array member; the empty array when absent.
const Json& OptionalArray(const Json& object, std::string_view key);
// Numbers of an array member of exactly `count` elements.
void RequireNumbers(const Json& object, std::string_view key, std::span<float> out);

// A JSON value as a PropertyValue; throws when nested deeper than kMaxJsonDepth.
PropertyValue ToPropertyValue(const Json& value, int depth = 0);
// A PropertyValue as JSON again, for content written inline in a template.
Json FromPropertyValue(const PropertyValue& value);
PropertyValue::Object ToPropertyObject(const Json& object, std::string_view key, int depth = 0);

}  // namespace engine::json_reading
