#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "scripting/bind/registry.h"

namespace testing_support {

// The names a bound class must offer the scripts: functions (methods, statics, constructors),
// variables (properties and fields) and constants.
struct BindingSurface {
  const char* cls;
  std::vector<const char*> functions;
  std::vector<const char*> variables;
  std::vector<const char*> constants;
};

// Checks that every class is bound under its Lua name with its names, variables as variables
// and constants as constants.
inline void ExpectBound(const std::vector<BindingSurface>& surfaces) {
  using scripting::bind::ClassInfo;
  using scripting::bind::PropertyKind;
  const auto& registry = scripting::bind::Registry::Global();
  for (const BindingSurface& s : surfaces) {
    auto* cls = const_cast<ClassInfo*>(registry.FindByLuaName(s.cls));
    ASSERT_NE(cls, nullptr) << s.cls;
    for (const char* f : s.functions) EXPECT_NE(cls->FindFunction(f), nullptr) << s.cls << "." << f;
    for (const char* v : s.variables) {
      const auto* p = cls->FindProperty(v);
      ASSERT_NE(p, nullptr) << s.cls << "." << v;
      EXPECT_NE(p->kind, PropertyKind::Constant) << s.cls << "." << v;
    }
    for (const char* c : s.constants) {
      const auto* p = cls->FindProperty(c);
      ASSERT_NE(p, nullptr) << s.cls << "." << c;
      EXPECT_EQ(p->kind, PropertyKind::Constant) << s.cls << "." << c;
    }
  }
}

}  // namespace testing_support
