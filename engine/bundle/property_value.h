#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// A property as content writes it in JSON (component properties of a template, material
// properties): null, a boolean, a number, a text, an array or an object. Kept as parsed data so
// the code that applies it does not need a JSON library.
class PropertyValue {
 public:
  using Array = std::vector<PropertyValue>;
  using Object = std::map<std::string, PropertyValue, std::less<>>;

  PropertyValue() = default;
  PropertyValue(bool value) : value_(value) {}
  PropertyValue(double value) : value_(value) {}
  PropertyValue(std::string value) : value_(std::move(value)) {}
  PropertyValue(Array value) : value_(std::move(value)) {}
  PropertyValue(Object value) : value_(std::move(value)) {}

  bool is_null() const { return std::holds_alternative<std::monostate>(value_); }
  // The value when it has that type, else nullptr: Get<bool>, Get<double>, Get<std::string>,
  // Get<Array>, Get<Object>.
  template <class T>
  const T* Get() const {
    return std::get_if<T>(&value_);
  }
  // A member of an object value, or nullptr.
  const PropertyValue* Find(std::string_view key) const;

  bool operator==(const PropertyValue& other) const { return value_ == other.value_; }

 private:
  std::variant<std::monostate, bool, double, std::string, Array, Object> value_;
};

}  // namespace engine
