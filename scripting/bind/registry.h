#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/scene_object.h"
#include "scripting/bind/class_info.h"
#include "scripting/bind/stack.h"

// Binding shell classes to Lua. An area describes its script-visible classes once, in its own
// bindings.cpp (see area.h); every Lua state then gets them all:
//
//   HALLSHELL_BINDINGS(timers) {
//     registry.Class<TimerManager, core::Manager>("TimerManager")
//         .Method("StartTimer", Overloads<void()>(&TimerManager::StartTimer))
//         .Property("Interval", &TimerManager::Interval)
//         .Constant("Version", 3);
//   }
namespace scripting::bind {

// Parameter names for the generated annotations ("---@param go Engine.SceneObject").
using Params = std::initializer_list<const char*>;

// Picks one of several overloaded C++ functions by its signature:
//   Select<void(float)>(&TimerManager::StartTimer), Select<int(const std::string&)>(&Parse)
template <class Signature, class C>
constexpr Signature C::*Select(Signature C::*member) {
  return member;
}
template <class Signature>
constexpr Signature* Select(Signature* function) {
  return function;
}

namespace detail {

template <class F>
struct CallableTraits;
template <class R, class... A>
struct CallableTraits<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  using Self = void;
};
template <class R, class... A>
struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  using Self = C;
};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) const> : CallableTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) noexcept> : CallableTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) const noexcept> : CallableTraits<R (C::*)(A...)> {};

// A lambda is called like a free function of its operator()'s parameters.
template <class M>
struct FreeOf {
  using Result = typename CallableTraits<M>::Result;
  using Args = typename CallableTraits<M>::Args;
  using Self = void;
};

template <class F, class = void>
struct TraitsOf : CallableTraits<F> {};
template <class F>
struct TraitsOf<F, std::enable_if_t<std::is_class_v<F>>> : FreeOf<decltype(&F::operator())> {};
template <class F>
using Traits = TraitsOf<F>;

template <class... A>
struct TypeList {};

// Raises a Lua error carrying a C++ exception's text (after the exception is gone).
int RaiseError(lua_State* L, const std::string& message);

// Where a caught exception's text waits until the exception is gone (Lua runs on one thread).
std::string& PendingError();

// Runs fn, turning a C++ exception into a Lua error with its text. Nothing is constructed on the
// way when fn returns normally. (Declared inline so that GCC inlines it into the call paths.)
template <class Fn>
inline int Guarded(lua_State* L, Fn&& fn) {
  try {
    return fn();
  } catch (const std::exception& e) {
    PendingError() = e.what();
  }
  return RaiseError(L, PendingError());
}

// Raises the error for arguments that fit none of the function's overloads: the nil-index error
// when a method's instance is a destroyed object, the "invalid arguments" text otherwise.
int RaiseNoFit(lua_State* L, const FunctionInfo& function);

// The Lua C function of a name bound once, to overload O (see Overload::LoneEntry).
template <class O>
int CallLone(lua_State* L) {
  const auto& overload = *static_cast<const O*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int count = lua_gettop(L);
  if (count >= overload.min_args && count <= overload.max_args) {
    // O is final: a direct call. With no other overload to prefer, conversions are allowed.
    const int results = overload.Call(L, 1, count, Overload::Match::Converting);
    if (results != Overload::kNoFit) return results;
  }
  return RaiseNoFit(L, *static_cast<const FunctionInfo*>(lua_touserdata(L, lua_upvalueindex(2))));
}

template <class A>
ParamDoc DocOf(const char* name) {
  return ParamDoc{name, &ParamStack<A>::Name, IsOptionalParam<A>()};
}

template <class R>
TypeNameFn ResultDoc() {
  if constexpr (std::is_void_v<R>) {
    return nullptr;
  } else {
    return &Stack<std::remove_cv_t<std::remove_reference_t<R>>>::Name;
  }
}

template <class R, class Fn, class... Values>
int CallAndPush(lua_State* L, Fn&& fn, Values&&... values) {
  if constexpr (std::is_void_v<R>) {
    std::invoke(std::forward<Fn>(fn), std::forward<Values>(values)...);
    return 0;
  } else if constexpr (std::is_lvalue_reference_v<R>) {
    R result = std::invoke(std::forward<Fn>(fn), std::forward<Values>(values)...);
    Stack<std::remove_cv_t<std::remove_reference_t<R>>>::Push(L, result);
    return 1;
  } else {
    Push(L, std::invoke(std::forward<Fn>(fn), std::forward<Values>(values)...));
    return 1;
  }
}

// A C++ function, member function or captureless-or-not lambda behind a Lua function.
// `Self` is the class whose instance comes first (void for static functions).
template <class Self, class Fn, class R, class... A>
class FunctionOverload final : public Overload {
 public:
  FunctionOverload(Fn fn, std::vector<const char*> names) : fn_(std::move(fn)) {
    constexpr int self = std::is_void_v<Self> ? 0 : 1;
    max_args = self + static_cast<int>(sizeof...(A));
    min_args = max_args;
    constexpr bool optional[] = {IsOptionalParam<A>()..., false};
    for (int k = static_cast<int>(sizeof...(A)) - 1; k >= 0 && optional[k]; --k) --min_args;
    int k = 0;
    ((doc.params.push_back(
          DocOf<A>(k < static_cast<int>(names.size()) ? names[k] : DefaultName(k))),
      ++k),
     ...);
    doc.result = ResultDoc<R>();
  }

  // Always inlined into CallLone, the path of every call of a name bound once. An exact match
  // checks the arguments' type tags first, then reads them as a converting one does (a value
  // that passed the check reads the same either way), so that each overload has one call path.
  [[gnu::always_inline]] int Call(lua_State* L, int first, int count, Match match) const override {
    if constexpr (!std::is_void_v<Self>) {
      auto* self = static_cast<Self*>(HandleTarget(L, first, ClassSlot<Self>::info));
      if (!self) return kNoFit;
      if (match == Match::Exact &&
          !FitsArgs(L, first + 1, count - 1, std::index_sequence_for<A...>{}))
        return kNoFit;
      return TakeAndInvoke(L, self, first + 1, count - 1, std::index_sequence_for<A...>{});
    } else {
      if (match == Match::Exact && !FitsArgs(L, first, count, std::index_sequence_for<A...>{}))
        return kNoFit;
      return TakeAndInvoke(L, static_cast<void*>(nullptr), first, count,
                           std::index_sequence_for<A...>{});
    }
  }
  LuaCFunction LoneEntry() const override { return &CallLone<FunctionOverload>; }

  // Only on the error path: compiled for size.
  [[gnu::cold]] Mismatch FirstMismatch(lua_State* L, int first, int count) const override {
    if constexpr (!std::is_void_v<Self>) {
      if (!HandleTarget(L, first, ClassSlot<Self>::info)) return {first, ClassName<Self>()};
      return MismatchOf(L, first + 1, count - 1, std::index_sequence_for<A...>{});
    } else {
      return MismatchOf(L, first, count, std::index_sequence_for<A...>{});
    }
  }

 private:
  template <size_t... I>
  Mismatch MismatchOf([[maybe_unused]] lua_State* L, int base, int count,
                      std::index_sequence<I...>) const {
    Mismatch found;
    (void)((ReadsAs<A>(L, base + static_cast<int>(I), static_cast<int>(I) < count) ||
            (found = {base + static_cast<int>(I), doc.params[I].type()}, false)) &&
           ...);
    return found;
  }
  // Whether slot i reads as an A the way a call reads it; a read that throws did fit.
  template <class P>
  [[gnu::cold]] static bool ReadsAs(lua_State* L, int i, bool present) {
    try {
      ArgSlot<P> slot;
      return slot.Take(L, i, present);
    } catch (const std::exception&) {
      return true;
    }
  }
  static const char* DefaultName(int k) {
    static const char* names[] = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10"};
    return k < 10 ? names[k] : "a";
  }
  template <size_t... I>
  static bool FitsArgs([[maybe_unused]] lua_State* L, int base, int count,
                       std::index_sequence<I...>) {
    return ((static_cast<int>(I) < count ? ParamStack<A>::Fits(L, base + static_cast<int>(I))
                                         : IsOptionalParam<A>()) &&
            ...);
  }
  // Reads every argument once (the converting way), then calls; `self` is void* for statics.
  // Reads that build values owning memory (texts, lists, references) may throw, so they run
  // inside the exception guard; plain reads (numbers, instances) stay outside it, which keeps
  // the common call short.
  template <class S, size_t... I>
  [[gnu::always_inline]] int TakeAndInvoke(lua_State* L, S* self, int base, int count,
                                           std::index_sequence<I...>) const {
    std::tuple<ArgSlot<A>...> args;
    auto take = [&] {
      return (std::get<I>(args).Take(L, base + static_cast<int>(I), static_cast<int>(I) < count) &&
              ...);
    };
    auto invoke = [&] {
      if constexpr (std::is_void_v<S>) {
        return CallAndPush<R>(L, fn_, std::get<I>(args).Value()...);
      } else {
        return CallAndPush<R>(L, fn_, *self, std::get<I>(args).Value()...);
      }
    };
    if constexpr ((ArgSlot<A>::kPlain && ...)) {
      if (!take()) return kNoFit;
      return Guarded(L, invoke);
    } else {
      return Guarded(L, [&] { return take() ? invoke() : kNoFit; });
    }
  }

  Fn fn_;
};

template <class Self, class F, class R, class... A>
std::unique_ptr<Overload> MakeWithSelf(F fn, std::vector<const char*> names, TypeList<A...>) {
  return std::make_unique<FunctionOverload<Self, F, R, A...>>(std::move(fn), std::move(names));
}

// A free function whose first parameter (T& or T*) is the instance.
template <class Self, class F, class R, class First, class... Rest>
std::unique_ptr<Overload> MakeMethodFromFree(F fn, std::vector<const char*> names,
                                             TypeList<First, Rest...>) {
  // Self is First's class or a class derived from it.
  auto adapted = [fn](Self& self, Rest... rest) -> R {
    if constexpr (std::is_pointer_v<First>) {
      return std::invoke(fn, &self, std::forward<Rest>(rest)...);
    } else {
      return std::invoke(fn, self, std::forward<Rest>(rest)...);
    }
  };
  return std::make_unique<FunctionOverload<Self, decltype(adapted), R, Rest...>>(std::move(adapted),
                                                                                 std::move(names));
}

template <class... A>
TypeList<A...> ListOf(std::tuple<A...>*) {
  return {};
}

// Builds the overload of a callable for class T. A member function takes the instance first
// (as T when it is declared in a base of T); a static function (`as_method` false) takes
// exactly its parameters; a method given as a free callable takes the instance (T& or T*) as
// its first parameter.
template <class T, class F>
std::unique_ptr<Overload> MakeOverload(F fn, bool as_method, std::vector<const char*> names) {
  using Tr = Traits<F>;
  using R = typename Tr::Result;
  using Args = typename Tr::Args;
  if constexpr (!std::is_void_v<typename Tr::Self>) {
    using Declared = typename Tr::Self;
    using Self = std::conditional_t<std::is_base_of_v<Declared, T>, T, Declared>;
    return MakeWithSelf<Self, F, R>(fn, std::move(names), ListOf(static_cast<Args*>(nullptr)));
  } else {
    if constexpr (std::tuple_size_v < Args >> 0) {
      using First = std::remove_cv_t<
          std::remove_pointer_t<std::remove_reference_t<std::tuple_element_t<0, Args>>>>;
      if constexpr (std::is_class_v<First>) {
        using Self = std::conditional_t<std::is_base_of_v<First, T>, T, First>;
        if (as_method)
          return MakeMethodFromFree<Self, F, R>(fn, std::move(names),
                                                ListOf(static_cast<Args*>(nullptr)));
      }
    }
    return MakeWithSelf<void, F, R>(fn, std::move(names), ListOf(static_cast<Args*>(nullptr)));
  }
}

// A hand-written function: takes any arguments and checks them itself.
class RawOverload final : public Overload {
 public:
  RawOverload(LuaCFunction fn, SignatureDoc signature) : fn_(fn) {
    doc = std::move(signature);
    min_args = 0;
    max_args = 1 << 20;
  }
  int Call(lua_State* L, int, int, Match) const override { return fn_(L); }
  LuaCFunction LoneEntry() const override { return &CallLone<RawOverload>; }

 private:
  LuaCFunction fn_;
};

// Reads a property's new value at `value` as a lone function reads an argument (a numeric
// string counts as a number) and hands it to `assign`; false when it does not fit.
template <class V, class Assign>
bool SetFrom(lua_State* L, int value, Assign&& assign) {
  ArgSlot<V> slot;
  if (!slot.Take(L, value, true)) return false;
  assign(slot.Value());
  return true;
}

template <class T, class V>
class MemberAccessor final : public Accessor {
 public:
  explicit MemberAccessor(V T::*member) : member_(member) {}
  void Get(lua_State* L, int self) const override { Push(L, SelfOf<T>(L, self).*member_); }
  bool Set(lua_State* L, int self, int value) const override {
    if constexpr (std::is_const_v<V>) {
      return false;
    } else {
      return SetFrom<V>(L, value, [&](auto&& v) { SelfOf<T>(L, self).*member_ = v; });
    }
  }

 private:
  V T::*member_;
};

template <class V>
class VariableAccessor final : public Accessor {
 public:
  explicit VariableAccessor(V* variable) : variable_(variable) {}
  void Get(lua_State* L, int) const override { Push(L, *variable_); }
  bool Set(lua_State* L, int, int value) const override {
    if constexpr (std::is_const_v<V>) {
      return false;
    } else {
      return SetFrom<V>(L, value, [&](auto&& v) { *variable_ = v; });
    }
  }

 private:
  V* variable_;
};

template <class V>
class ConstantAccessor final : public Accessor {
 public:
  explicit ConstantAccessor(V value) : value_(std::move(value)) {}
  void Get(lua_State* L, int) const override { Push(L, value_); }
  bool Set(lua_State*, int, int) const override { return false; }

 private:
  V value_;
};

// Getter and setter given as callables; `Self` is void for static properties.
template <class Self, class G, class S>
class FunctionAccessor final : public Accessor {
 public:
  FunctionAccessor(G get, S set) : get_(std::move(get)), set_(std::move(set)) {}
  void Get(lua_State* L, int self) const override {
    if constexpr (std::is_void_v<Self>) {
      CallAndPush<typename Traits<G>::Result>(L, get_);
    } else {
      CallAndPush<typename Traits<G>::Result>(L, get_, SelfOf<Self>(L, self));
    }
  }
  bool Set(lua_State* L, int self, int value) const override {
    if constexpr (std::is_same_v<S, std::nullptr_t>) {
      return false;
    } else {
      using V = std::tuple_element_t<std::tuple_size_v<typename Traits<S>::Args> - 1,
                                     typename Traits<S>::Args>;
      return SetFrom<V>(L, value, [&](auto&& v) {
        if constexpr (std::is_void_v<Self>) {
          std::invoke(set_, std::forward<decltype(v)>(v));
        } else {
          std::invoke(set_, SelfOf<Self>(L, self), std::forward<decltype(v)>(v));
        }
      });
    }
  }

 private:
  G get_;
  S set_;
};

template <class G>
TypeNameFn GetterType() {
  using R = typename Traits<G>::Result;
  return &Stack<std::remove_cv_t<std::remove_reference_t<R>>>::Name;
}

}  // namespace detail

class Registry;

// Describes one class; returned by Registry::Class and friends. Registering a name twice as a
// function adds an overload.
template <class T>
class ClassBuilder {
 public:
  ClassBuilder(ClassInfo& info) : info_(info) {}

  // An instance method: a member function, or a callable whose first parameter is T& or T*.
  template <class F>
  ClassBuilder& Method(const char* name, F fn, Params names = {}) {
    AddOverload(name, FunctionKind::Method, detail::MakeOverload<T>(fn, true, names));
    return *this;
  }
  // A static function of the class table.
  template <class F>
  ClassBuilder& Static(const char* name, F fn, Params names = {}) {
    AddOverload(name, FunctionKind::Static, detail::MakeOverload<T>(fn, false, names));
    return *this;
  }
  // "New" from constructor arguments; the instance is shared between Lua and the shell.
  template <class... A>
  ClassBuilder& Constructor(Params names = {}) {
    auto make = [](A... args) { return std::make_shared<T>(std::forward<A>(args)...); };
    AddOverload("New", FunctionKind::Constructor, detail::MakeOverload<T>(make, false, names));
    return *this;
  }
  // "New" from a factory callable.
  template <class F>
  ClassBuilder& Factory(F fn, Params names = {}) {
    AddOverload("New", FunctionKind::Constructor, detail::MakeOverload<T>(fn, false, names));
    return *this;
  }
  // A hand-written Lua C function, for what needs the Lua stack itself; `doc` describes it.
  ClassBuilder& Raw(const char* name, LuaCFunction fn, SignatureDoc doc,
                    FunctionKind kind = FunctionKind::Static) {
    AddOverload(name, kind, std::make_unique<detail::RawOverload>(fn, std::move(doc)));
    return *this;
  }
  // A Lua metamethod ("__add", "__eq", ...) of the instances.
  template <class F>
  ClassBuilder& Meta(const char* name, F fn) {
    AddOverload(name, FunctionKind::Static, detail::MakeOverload<T>(fn, false, {}));
    return *this;
  }
  // A read-only property: a data member, a getter member function, or a callable of T&.
  template <class G>
  ClassBuilder& Property(const char* name, G get) {
    AddProperty(name, PropertyKind::Instance, false, Accessor(get), TypeOf(get));
    return *this;
  }
  // A read-write property: getter and setter (member functions or callables), or one data
  // member given twice.
  template <class G, class S>
  ClassBuilder& Property(const char* name, G get, S set) {
    if constexpr (std::is_member_object_pointer_v<G>) {
      AddProperty(name, PropertyKind::Instance, true, Accessor(get), TypeOf(get));
    } else {
      AddProperty(name, PropertyKind::Instance, true,
                  std::make_unique<detail::FunctionAccessor<T, G, S>>(get, set), TypeOf(get));
    }
    return *this;
  }
  // A read-write data member.
  template <class V>
  ClassBuilder& Field(const char* name, V T::*member) {
    return Property(name, member, member);
  }
  // A read-only class-wide property: a pointer to a variable or a getter function.
  template <class G>
  ClassBuilder& StaticProperty(const char* name, G get) {
    AddProperty(name, PropertyKind::Static, false, StaticAccessor(get), StaticTypeOf(get));
    return *this;
  }
  template <class G, class S>
  ClassBuilder& StaticProperty(const char* name, G get, S set) {
    AddProperty(name, PropertyKind::Static, true,
                std::make_unique<detail::FunctionAccessor<void, G, S>>(get, set),
                StaticTypeOf(get));
    return *this;
  }
  // A read-write class-wide variable.
  template <class V>
  ClassBuilder& StaticField(const char* name, V* variable) {
    static_assert(!std::is_const_v<V>, "a constant variable is a StaticProperty");
    AddProperty(name, PropertyKind::Static, true,
                std::make_unique<detail::VariableAccessor<V>>(variable), &ParamStack<V>::Name);
    return *this;
  }
  // A read-only value of the class table.
  template <class V>
  ClassBuilder& Constant(const char* name, V value) {
    using Plain =
        std::conditional_t<std::is_convertible_v<V, std::string> && !std::is_arithmetic_v<V>,
                           std::string, V>;
    AddProperty(name, PropertyKind::Constant, false,
                std::make_unique<detail::ConstantAccessor<Plain>>(Plain(value)),
                &Stack<Plain>::Name);
    return *this;
  }
  // obj[i] and #obj through an indexer.
  ClassBuilder& Indexed(std::unique_ptr<Indexer> indexer) {
    info_.indexer = std::move(indexer);
    return *this;
  }
  // Scripts may add the component to objects: go:AddComponent(Class).
  ClassBuilder& Addable() {
    static_assert(std::is_base_of_v<engine::Component, T>);
    info_.add_component = [](engine::SceneObject* go) -> engine::Component* {
      return go ? go->AddComponent<T>() : nullptr;
    };
    return *this;
  }
  // Instances are engine operations a coroutine can wait on with Yield(o) (T has done()).
  ClassBuilder& Awaitable() {
    info_.await_done = [](void* p) { return static_cast<T*>(p)->done(); };
    return *this;
  }
  // A text form for tostring().
  ClassBuilder& ToString(std::string (*to_string)(const T&)) {
    to_string_ = to_string;
    info_.to_string = [](const void* p) { return to_string_(*static_cast<const T*>(p)); };
    return *this;
  }
  // One line for the reference and the annotations.
  ClassBuilder& Doc(std::string text) {
    info_.doc = std::move(text);
    return *this;
  }
  // Documents the member registered last.
  ClassBuilder& MemberDoc(const char* member, std::string text);

  ClassInfo& info() { return info_; }

 private:
  void AddOverload(const char* name, FunctionKind kind, std::unique_ptr<Overload> overload);
  void AddProperty(const char* name, PropertyKind kind, bool writable,
                   std::unique_ptr<scripting::bind::Accessor> access, TypeNameFn type);

  template <class G>
  static std::unique_ptr<scripting::bind::Accessor> Accessor(G get) {
    if constexpr (std::is_member_object_pointer_v<G>) {
      return MemberAccessorOf(get);
    } else {
      return std::make_unique<detail::FunctionAccessor<T, G, std::nullptr_t>>(get, nullptr);
    }
  }
  template <class V, class C>
  static std::unique_ptr<scripting::bind::Accessor> MemberAccessorOf(V C::*member) {
    return std::make_unique<detail::MemberAccessor<T, V>>(static_cast<V T::*>(member));
  }
  template <class G>
  static std::unique_ptr<scripting::bind::Accessor> StaticAccessor(G get) {
    if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>) {
      return std::make_unique<detail::VariableAccessor<const std::remove_pointer_t<G>>>(get);
    } else {
      return std::make_unique<detail::FunctionAccessor<void, G, std::nullptr_t>>(get, nullptr);
    }
  }
  template <class G>
  static TypeNameFn TypeOf(G get) {
    if constexpr (std::is_member_object_pointer_v<G>) {
      return MemberTypeOf(get);
    } else {
      return detail::GetterType<G>();
    }
  }
  template <class V, class C>
  static TypeNameFn MemberTypeOf(V C::*) {
    return &Stack<std::remove_cv_t<V>>::Name;
  }
  template <class G>
  static TypeNameFn StaticTypeOf(G get) {
    if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>) {
      return &Stack<std::remove_cv_t<std::remove_pointer_t<G>>>::Name;
    } else {
      return detail::GetterType<G>();
    }
  }

  static inline std::string (*to_string_)(const T&) = nullptr;
  ClassInfo& info_;
};

// Bound classes. Areas add theirs to the global registry through HALLSHELL_BINDINGS (area.h);
// Global() runs all those registrations once. A further registry (tests, tools) can bind more
// classes, whose bases may be in any registry; Complete() it, then Install() it into a state.
class Registry {
 public:
  static Registry& Global();

  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // A class whose instances Lua can hold: engine objects (T derives engine::Object) are held
  // weakly, other classes shared. `Base` is a bound base class (registered anywhere, any order).
  template <class T, class Base = void>
  ClassBuilder<T> Class(std::string name, std::string module = "") {
    const ClassKind kind =
        std::is_base_of_v<engine::Object, T> ? ClassKind::Object : ClassKind::Shared;
    ClassInfo& info = Add(typeid(T), std::move(name), std::move(module), kind);
    ClassSlot<T>::info = &info;
    if constexpr (!std::is_void_v<Base>) {
      static_assert(std::is_base_of_v<Base, T>);
      info.base_type = std::type_index(typeid(Base));
      info.to_base = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
    }
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      info.from_object = [](engine::Object* o) -> void* { return dynamic_cast<T*>(o); };
      info.to_any = [](void* p, const std::shared_ptr<void>&) {
        return std::any(static_cast<T*>(p));
      };
    } else {
      info.to_any = [](void* p, const std::shared_ptr<void>& keep) {
        return std::any(std::shared_ptr<T>(keep, static_cast<T*>(p)));
      };
    }
    RegisterAnyPushers<T>();
    return ClassBuilder<T>(info);
  }
  // A table of static members only; T is a tag type naming it (never instantiated).
  template <class T>
  ClassBuilder<T> Library(std::string name, std::string module = "") {
    ClassInfo& info = Add(typeid(T), std::move(name), std::move(module), ClassKind::Library);
    ClassSlot<T>::info = &info;
    return ClassBuilder<T>(info);
  }
  // A value type (IsValueType<T>), copied in and out.
  template <class T>
  ClassBuilder<T> Value(std::string name, std::string module = "") {
    static_assert(IsValueType<T>::value, "specialise IsValueType<T> for a value type");
    static_assert(alignof(T) <= 8, "value handles align their values to 8 bytes");
    ClassInfo& info = Add(typeid(T), std::move(name), std::move(module), ClassKind::Value);
    ClassSlot<T>::info = &info;
    info.value_size = sizeof(T);
    info.destroy_value = [](void* p) { static_cast<T*>(p)->~T(); };
    info.to_any = [](void* p, const std::shared_ptr<void>&) {
      return std::any(*static_cast<T*>(p));
    };
    RegisterAnyPusher(typeid(T), [](lua_State* L, const std::any& a) {
      Stack<T>::Push(L, std::any_cast<const T&>(a));
    });
    return ClassBuilder<T>(info);
  }

  // In registration order, bases resolved.
  const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return classes_; }
  const ClassInfo* Find(std::type_index type) const;
  const ClassInfo* FindByLuaName(const std::string& lua_name) const;

  // Creates the module tables, class tables and metatables of every class in `L`.
  void Install(lua_State* L) const;
  // Resolves base classes once every class is registered; throws for an unbound base.
  void Complete();
  // The class bound for a C++ type in any registry, or nullptr.
  static const ClassInfo* AnyRegistryFind(std::type_index type);

 private:
  ClassInfo& Add(std::type_index type, std::string name, std::string module, ClassKind kind);
  template <class T>
  static void RegisterAnyPushers() {
    RegisterAnyPusher(typeid(std::shared_ptr<T>), [](lua_State* L, const std::any& a) {
      Stack<std::shared_ptr<T>>::Push(L, std::any_cast<const std::shared_ptr<T>&>(a));
    });
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      RegisterAnyPusher(typeid(T*), [](lua_State* L, const std::any& a) {
        Stack<T*>::Push(L, std::any_cast<T*>(a));
      });
      RegisterAnyPusher(typeid(engine::Ref<T>), [](lua_State* L, const std::any& a) {
        Stack<engine::Ref<T>>::Push(L, std::any_cast<const engine::Ref<T>&>(a));
      });
    }
  }

  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::unordered_map<std::type_index, ClassInfo*> by_type_;
};

template <class T>
void ClassBuilder<T>::AddOverload(const char* name, FunctionKind kind,
                                  std::unique_ptr<Overload> overload) {
  FunctionInfo* function = info_.FindFunction(name);
  if (!function) {
    info_.functions.emplace_back();
    function = &info_.functions.back();
    function->name = name;
    function->qualified = info_.lua_name() + "." + name;
    function->kind = kind;
  }
  function->overloads.push_back(std::move(overload));
}

template <class T>
void ClassBuilder<T>::AddProperty(const char* name, PropertyKind kind, bool writable,
                                  std::unique_ptr<scripting::bind::Accessor> access,
                                  TypeNameFn type) {
  PropertyInfo property;
  property.name = name;
  property.qualified = info_.lua_name() + "." + name;
  property.kind = kind;
  property.writable = writable;
  property.type = type;
  property.access = std::move(access);
  info_.properties.push_back(std::move(property));
}

template <class T>
ClassBuilder<T>& ClassBuilder<T>::MemberDoc(const char* member, std::string text) {
  if (FunctionInfo* f = info_.FindFunction(member)) {
    f->doc = std::move(text);
  } else {
    for (auto& p : info_.properties)
      if (p.name == member) p.doc = std::move(text);
  }
  return *this;
}

}  // namespace scripting::bind
