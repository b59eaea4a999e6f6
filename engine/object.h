#pragma once

#include <memory>
#include <string>
#include <type_traits>

namespace engine {

// Base of everything the engine layer owns: a name, an instance id, and a destroyed mark that
// weak handles consult so a reference to a destroyed object reads as empty.
class Object : public std::enable_shared_from_this<Object> {
 public:
  explicit Object(std::string name = {});
  virtual ~Object() = default;

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  int instance_id() const { return instance_id_; }
  bool destroyed() const { return destroyed_; }

 protected:
  // Copies keep the name but get a fresh identity.
  Object(const Object& other);
  Object& operator=(const Object&) = delete;
  void MarkDestroyed() { destroyed_ = true; }

 private:
  std::string name_;
  int instance_id_;
  bool destroyed_ = false;
};

// A weak handle to an engine object: empty once the object is destroyed or freed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const std::shared_ptr<T>& object) : object_(object) {}
  Ref(T* object) {
    if (object) object_ = std::static_pointer_cast<T>(object->shared_from_this());
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : object_(other.weak()) {}

  T* get() const {
    auto locked = object_.lock();
    return locked && !locked->destroyed() ? locked.get() : nullptr;
  }
  std::shared_ptr<T> lock() const {
    auto locked = object_.lock();
    return locked && !locked->destroyed() ? locked : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  const std::weak_ptr<T>& weak() const { return object_; }

 private:
  std::weak_ptr<T> object_;
};

}  // namespace engine
