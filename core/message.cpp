/*
 * Turns a message and its type-erased body into text, writing "null" for a missing body or an
 * empty type.
 */
#include "core/message.h"

#include <cstdint>
#include <sstream>
#include <vector>

namespace core {

std::string BodyText(const std::any& body) {
  if (!body.has_value()) return "null";
  // any_cast needs the exact type: a body holding a const char* falls through to the type name.
  if (auto* text = std::any_cast<std::string>(&body)) return *text;
  std::ostringstream out;
  if (auto* f = std::any_cast<float>(&body)) {
    out << *f;
  } else if (auto* d = std::any_cast<double>(&body)) {
    out << *d;
  } else if (auto* i = std::any_cast<int32_t>(&body)) {
    out << *i;
  } else if (auto* values = std::any_cast<std::vector<int32_t>>(&body)) {
    // The values 3 and 5 give "3,5"; an empty vector gives empty text.
    for (size_t k = 0; k < values->size(); ++k) out << (k ? "," : "") << (*values)[k];
  } else {
    out << body.type().name();
  }
  return out.str();
}

std::string Message::ToString() const {
  return "Notification Name: " + m_name + "\nBody:" + BodyText(m_body) +
         "\nType:" + (m_type.empty() ? std::string("null") : m_type);
}

}  // namespace core
