// The engine's classes the scripts use, under the module "Engine": objects, scene objects,
// transforms, components, vectors, colours, byte arrays, time, input and the application.
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/bundle/template_asset.h"
#include "engine/clock.h"
#include "engine/component.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/paths.h"
#include "engine/scene_object.h"
#include "engine/template_instantiation.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "scripting/bind/area.h"
#include "scripting/bind/state.h"

namespace {

using namespace scripting::bind;
using engine::Component;
using engine::SceneObject;
using engine::Transform;

// Module name passed to each class and library registered below; it forms the first part of script
// names such as Engine.SceneObject.
constexpr const char* kEngine = "Engine";

// Serves the ToString functions of two to four components. The parameters are doubles because %f
// expects them, and printf ignores surplus arguments, so the unused c and d do no harm to a
// two-value format.
std::string Format(const char* format, double a, double b, double c = 0, double d = 0) {
  char text[160];
  // snprintf cuts the text at 159 characters plus the terminator, so very large components shorten
  // the result instead of overrunning the array.
  std::snprintf(text, sizeof(text), format, a, b, c, d);
  return text;
}

// obj[i] (from 0), obj[i] = v and #obj for byte arrays.
class ByteIndexer final : public Indexer {
 public:
  // Names the element type as int32_t, matching the plain integers that Get pushes.
  ByteIndexer() { element_type = &Stack<int32_t>::Name; }
  int Get(lua_State* L, int self, int key) const override {
    auto& bytes = SelfOf<std::vector<uint8_t>>(L, self);
    const lua_Number index = lua_tonumber(L, key);
    // Written as a negated range test so that NaN, for which each comparison is false, is refused
    // as well. With length 3, indexes 0 to 2 pass and 3 raises the Lua error.
    if (!(index >= 0 && index < static_cast<lua_Number>(bytes.size())))
      return luaL_error(L, "byte index %f is out of range (length %d)", index,
                        static_cast<int>(bytes.size()));
    // The cast drops a fraction, so index 1.7 reads byte 1. The pushed value lies between 0 and
    // 255.
    lua_pushinteger(L, bytes[static_cast<size_t>(index)]);
    return 1;
  }
  // Writes into the vector that the handle refers to, so other holders of the same array see the
  // change.
  int Set(lua_State* L, int self, int key, int value) const override {
    auto& bytes = SelfOf<std::vector<uint8_t>>(L, self);
    const lua_Number index = lua_tonumber(L, key);
    // The same test as in Get: an assignment at index Length is an error and does not grow the
    // array.
    if (!(index >= 0 && index < static_cast<lua_Number>(bytes.size())))
      return luaL_error(L, "byte index %f is out of range (length %d)", index,
                        static_cast<int>(bytes.size()));
    // Tests the actual type, because lua_tonumber would also accept a numeric string such as "5".
    if (lua_type(L, value) != LUA_TNUMBER) return luaL_error(L, "a byte must be a number");
    // Going through int64_t and then uint8_t keeps the low 8 bits: 256 stores 0, 300 stores 44 and
    // -1 stores 255.
    bytes[static_cast<size_t>(index)] =
        static_cast<uint8_t>(NumberTo<int64_t>(lua_tonumber(L, value)));
    return 0;
  }
  int Length(lua_State* L, int self) const override {
    lua_pushinteger(L, static_cast<lua_Integer>(SelfOf<std::vector<uint8_t>>(L, self).size()));
    return 1;
  }
};

// The class table of a bound class given to AddComponent / GetComponent.
const ClassInfo* ComponentClass(lua_State* L, int index) {
  // Returns null for anything that is not the table of a bound component class, and the callers
  // turn that into a Lua error.
  if (!lua_istable(L, index)) return nullptr;
  lua_getfield(L, index, "__hallshell_class");
  // lua_touserdata gives null when the field is missing or is not userdata, so an ordinary table
  // is refused without an extra type check.
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
  // Restores the stack, so the callers' argument positions stay as they were.
  lua_pop(L, 1);
  // GetComponent calls from_object without a check of its own, so a class that lacks it must be
  // stopped here.
  return cls && cls->from_object ? cls : nullptr;
}

// Raw Lua function: slot 1 holds the object and slot 2 the class table. It returns the first
// component that matches the class, or nil if there is none.
int GetComponent(lua_State* L) {
  auto* go = static_cast<SceneObject*>(HandleTarget(L, 1, ClassSlot<SceneObject>::info));
  const ClassInfo* cls = ComponentClass(L, 2);
  if (!go || !cls)
    return luaL_error(L, "invalid arguments to method: Engine.SceneObject.GetComponent");
  for (Component* c : go->GetComponents<Component>()) {
    // from_object serves as the type test: a non-null result means that this component counts as
    // the requested class.
    if (cls->from_object(c)) {
      // Pushed as the requested class, so the script sees the members of the class it asked for.
      PushObject(L, c, cls);
      return 1;
    }
  }
  // Finding nothing is a normal outcome and gives nil, whereas a bad object or class argument
  // raises an error above.
  lua_pushnil(L);
  return 1;
}

// Reads its arguments as GetComponent does, but the class must also provide add_component. The new
// component is returned to the script.
int AddComponent(lua_State* L) {
  auto* go = static_cast<SceneObject*>(HandleTarget(L, 1, ClassSlot<SceneObject>::info));
  const ClassInfo* cls = ComponentClass(L, 2);
  if (!go || !cls)
    return luaL_error(L, "invalid arguments to method: Engine.SceneObject.AddComponent");
  // A class can be valid for GetComponent and still lack this function, so it gets its own
  // message, which names the class.
  if (!cls->add_component)
    return luaL_error(L, "%s cannot be added by scripts", cls->lua_name().c_str());
  PushObject(L, cls->add_component(go), cls);
  return 1;
}

// Raw functions read the Lua stack themselves, so their C++ type says nothing about the parameters
// and the signature is spelled out here. The second parameter is shown as a table because scripts
// pass the class table itself.
SignatureDoc ComponentDoc(TypeNameFn result) {
  return SignatureDoc{
      {{"self", &Stack<SceneObject>::Name}, {"type", [] { return std::string("table"); }}}, result};
}

// Shared by Vector2 and Vector3, so it uses only operations that glm offers for both sizes.
// Anything tied to one size, such as Cross, belongs in that type's own function.
template <class T>
void BindVectorOps(ClassBuilder<T>& b) {
  // __mul is registered for both operand orders, so v * 2 and 2 * v both work. __eq compares
  // components exactly, without a tolerance. For (3, 4), magnitude is 5, sqrMagnitude 25 and
  // normalized (0.6, 0.8); a zero vector normalizes to zero, since dividing by its length would
  // give NaN. Lerp does not clamp t: from 0 to 10 with t = 1.5 a component becomes 15.
  b.Meta("__add", [](const T& a, const T& c) { return T(a + c); })
      .Meta("__sub", [](const T& a, const T& c) { return T(a - c); })
      .Meta("__mul", [](const T& a, float s) { return T(a * s); })
      .Meta("__mul", [](float s, const T& a) { return T(a * s); })
      .Meta("__div", [](const T& a, float s) { return T(a / s); })
      .Meta("__unm", [](const T& a) { return T(-a); })
      .Meta("__eq", [](const T& a, const T& c) { return a == c; })
      .Property("magnitude", [](const T& v) { return glm::length(v); })
      .Property("sqrMagnitude", [](const T& v) { return glm::dot(v, v); })
      .Property("normalized",
                [](const T& v) { return glm::length(v) > 0 ? T(glm::normalize(v)) : T(0.0f); })
      .Static("Dot", [](const T& a, const T& c) { return glm::dot(a, c); }, {"a", "b"})
      .Static("Distance", [](const T& a, const T& c) { return glm::distance(a, c); }, {"a", "b"})
      .Static("Lerp", [](const T& a, const T& c, float t) { return T(a + (c - a) * t); },
              {"a", "b", "t"});
}

void BindObject(Registry& registry) {
  // IsNull takes a ScriptValue rather than an Object pointer, so it can be asked about any value
  // that converts to one, and it answers true for the empty alternative alone.
  registry.Class<engine::Object>("Object", kEngine)
      .Property(
          "name", [](const engine::Object& o) { return o.name(); },
          [](engine::Object& o, const std::string& name) { o.set_name(name); })
      .Method("GetInstanceID", &engine::Object::instance_id)
      .Static("Destroy",
              [](engine::Object* o) {
                // Destroying null does nothing, so scripts need no check before the call.
                if (o) engine::World::Get().Destroy(o);
              },
              {"obj"})
      .Static("IsNull",
              [](core::ScriptValue v) { return std::holds_alternative<std::monostate>(v); },
              {"obj"})
      .Doc("Base of every engine object; a destroyed object reads as null (Engine.Object.IsNull).");
}

void BindSceneObject(Registry& registry) {
  // Instantiate has four overloads: a scene object or a template asset as the original, each with
  // or without a parent. GetComponent and AddComponent are registered raw because their result
  // depends on the class table passed at run time.
  registry.Class<SceneObject, engine::Object>("SceneObject", kEngine)
      .Factory(
          [](std::optional<std::string> name) {
            // Calling the constructor without a name is allowed and uses this default.
            return SceneObject::Create(name ? *name : "New Object");
          },
          {"name"})
      .Static("Find", [](const std::string& name) { return engine::World::Get().FindObject(name); },
              {"name"})
      .Static("Instantiate",
              [](SceneObject* original, Transform* parent) {
                // A null original gives null instead of being dereferenced. The parent is passed
                // on unchecked, so null reaches World::Instantiate as it is.
                return original ? engine::World::Get().Instantiate(*original, parent) : nullptr;
              },
              {"original", "parent"})
      .Static("Instantiate",
              [](SceneObject* original) {
                // Leaves out the parent, so the default declared by World::Instantiate applies.
                return original ? engine::World::Get().Instantiate(*original) : nullptr;
              },
              {"original"})
      .Static("Instantiate",
              [](engine::TemplateAsset* original, Transform* parent) {
                // Templates go through InstantiateTemplate rather than the World, with the same
                // null rule for the original.
                return original ? engine::InstantiateTemplate(*original, parent) : nullptr;
              },
              {"original", "parent"})
      .Static("Instantiate",
              [](engine::TemplateAsset* original) {
                return original ? engine::InstantiateTemplate(*original) : nullptr;
              },
              {"original"})
      .Static("KeepAlive",
              [](SceneObject* go) {
                // As with Destroy, a null object is ignored.
                if (go) engine::World::Get().KeepAlive(go);
              },
              {"go"})
      .Property("transform", [](SceneObject& go) { return &go.transform(); })
      .Property("activeSelf", &SceneObject::active_self)
      .Property("activeInHierarchy", &SceneObject::active_in_hierarchy)
      .Method("SetActive", &SceneObject::SetActive, {"active"})
      .Field("layer", &SceneObject::layer)
      .Field("tag", &SceneObject::tag)
      .Method("SendNamedMessage", &SceneObject::SendNamedMessage, {"method", "argument"})
      .Raw("GetComponent", GetComponent, ComponentDoc(&Stack<Component*>::Name),
           FunctionKind::Method)
      .Raw("AddComponent", AddComponent, ComponentDoc(&Stack<Component*>::Name),
           FunctionKind::Method);
}

void BindComponent(Registry& registry) {
  // The transform lambda returns the address of the component's transform, so scripts work on the
  // live object and not on a copy.
  registry.Class<Component, engine::Object>("Component", kEngine)
      .Property("sceneObject", &Component::scene_object)
      .Property("transform", [](Component& c) { return &c.transform(); });
}

void BindBehaviour(Registry& registry) {
  // enabled can be read and assigned; isActiveAndEnabled has a getter alone.
  registry.Class<engine::Behaviour, Component>("Behaviour", kEngine)
      .Property("enabled", &engine::Behaviour::enabled,
                [](engine::Behaviour& b, bool enabled) { b.set_enabled(enabled); })
      .Property("isActiveAndEnabled", &engine::Behaviour::active_and_enabled);
}

void BindTransform(Registry& registry) {
  // The one-argument SetParent needs a lambda because a member pointer does not carry default
  // arguments; the two-argument form exposes keepWorld. The lambdas for localPosition,
  // localRotation and localScale return by value, so changing a field of the result does not move
  // the transform: a script has to assign the whole value back.
  registry.Class<Transform, Component>("Transform", kEngine)
      .Property("parent", &Transform::parent)
      .Method("SetParent", [](Transform& t, Transform* parent) { t.SetParent(parent); }, {"parent"})
      .Method("SetParent", &Transform::SetParent, {"parent", "keepWorld"})
      .Property("childCount", &Transform::child_count)
      .Method("GetChild", &Transform::GetChild, {"index"})
      .Method("Find", [](const Transform& t, const std::string& path) { return t.Find(path); },
              {"path"})
      .Method("IsChildOf", &Transform::IsChildOf, {"ancestor"})
      .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
      .Method("SetSiblingIndex", &Transform::SetSiblingIndex, {"index"})
      .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
      .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
      .Property("position", &Transform::position, &Transform::set_position)
      .Property(
          "localPosition", [](const Transform& t) { return t.local_position(); },
          &Transform::set_local_position)
      .Property("rotation", &Transform::rotation, &Transform::set_rotation)
      .Property(
          "localRotation", [](const Transform& t) { return t.local_rotation(); },
          &Transform::set_local_rotation)
      .Property(
          "localScale", [](const Transform& t) { return t.local_scale(); },
          &Transform::set_local_scale)
      .Property("lossyScale", &Transform::lossy_scale)
      .Property("eulerAngles", &Transform::euler_angles, &Transform::set_euler_angles)
      .Property("localEulerAngles", &Transform::local_euler_angles,
                &Transform::set_local_euler_angles)
      .Method("Rotate", &Transform::Rotate, {"eulerDegrees"});
}

void BindVector2(Registry& registry) {
  // Kept in a variable because BindVectorOps takes the builder by reference and adds to it
  // afterwards.
  auto vector2 = registry.Value<glm::vec2>("Vector2", kEngine);
  // Built from two numbers or from none, which gives zero. ToString rounds to two decimals, so (1,
  // 2.5) prints as (1.00, 2.50).
  vector2.Factory([](float x, float y) { return glm::vec2(x, y); }, {"x", "y"})
      .Factory([] { return glm::vec2(0.0f); })
      .Field("x", &glm::vec2::x)
      .Field("y", &glm::vec2::y)
      .StaticProperty("zero", [] { return glm::vec2(0.0f); })
      .StaticProperty("one", [] { return glm::vec2(1.0f); })
      .ToString([](const glm::vec2& v) { return Format("(%.2f, %.2f)", v.x, v.y); });
  BindVectorOps(vector2);
}

void BindVector3(Registry& registry) {
  auto vector3 = registry.Value<glm::vec3>("Vector3", kEngine);
  // The two-number constructor sets z to 0. The named directions agree with Cross: right (1, 0, 0)
  // crossed with up (0, 1, 0) gives forward (0, 0, 1), and swapping the operands gives back.
  vector3.Factory([](float x, float y, float z) { return glm::vec3(x, y, z); }, {"x", "y", "z"})
      .Factory([](float x, float y) { return glm::vec3(x, y, 0.0f); }, {"x", "y"})
      .Factory([] { return glm::vec3(0.0f); })
      .Field("x", &glm::vec3::x)
      .Field("y", &glm::vec3::y)
      .Field("z", &glm::vec3::z)
      .Static("Cross", [](const glm::vec3& a, const glm::vec3& b) { return glm::cross(a, b); },
              {"a", "b"})
      .StaticProperty("zero", [] { return glm::vec3(0.0f); })
      .StaticProperty("one", [] { return glm::vec3(1.0f); })
      .StaticProperty("up", [] { return glm::vec3(0, 1, 0); })
      .StaticProperty("down", [] { return glm::vec3(0, -1, 0); })
      .StaticProperty("left", [] { return glm::vec3(-1, 0, 0); })
      .StaticProperty("right", [] { return glm::vec3(1, 0, 0); })
      .StaticProperty("forward", [] { return glm::vec3(0, 0, 1); })
      .StaticProperty("back", [] { return glm::vec3(0, 0, -1); })
      .ToString([](const glm::vec3& v) { return Format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z); });
  // Adds the operators and measures that Vector2 has too, next to the three-component members
  // above.
  BindVectorOps(vector3);
}

void BindQuaternion(Registry& registry) {
  // Scripts give x, y, z, w, but the glm constructor takes w first, hence the reordering; identity
  // is therefore written 1, 0, 0, 0 and has w = 1. Multiplying two quaternions combines them with
  // the right one applied first, while multiplying by a vector rotates it. Equality is exact by
  // component, so q and -q differ although they describe the same rotation.
  registry.Value<glm::quat>("Quaternion", kEngine)
      .Factory([](float x, float y, float z, float w) { return glm::quat(w, x, y, z); },
               {"x", "y", "z", "w"})
      .Field("x", &glm::quat::x)
      .Field("y", &glm::quat::y)
      .Field("z", &glm::quat::z)
      .Field("w", &glm::quat::w)
      .StaticProperty("identity", [] { return glm::quat(1, 0, 0, 0); })
      .Static("Euler",
              [](float x, float y, float z) {
                // Takes degrees, the same unit that the eulerAngles property reads back through
                // EulerDegrees.
                return Transform::FromEulerDegrees({x, y, z});
              },
              {"x", "y", "z"})
      .Static("LookRotation", [](const glm::vec3& d) { return Transform::LookRotation(d); },
              {"forward"})
      .Property("eulerAngles", [](const glm::quat& q) { return Transform::EulerDegrees(q); })
      .Meta("__mul", [](const glm::quat& a, const glm::quat& b) { return a * b; })
      .Meta("__mul", [](const glm::quat& q, const glm::vec3& v) { return q * v; })
      .Meta("__eq", [](const glm::quat& a, const glm::quat& b) { return a == b; })
      .ToString([](const glm::quat& q) {
        // Printed in script order with w last, so identity gives (0.000, 0.000, 0.000, 1.000).
        return Format("(%.3f, %.3f, %.3f, %.3f)", q.x, q.y, q.z, q.w);
      });
}

void BindColor(Registry& registry) {
  // Bound on glm::vec4, so a bound function that takes or returns a vec4 deals in Color. Without
  // an alpha the colour is opaque. black and clear differ in alpha alone, 1 against 0.
  // BindVectorOps is not applied, so colours have equality but no arithmetic.
  registry.Value<glm::vec4>("Color", kEngine)
      .Factory([](float r, float g, float b, float a) { return glm::vec4(r, g, b, a); },
               {"r", "g", "b", "a"})
      .Factory([](float r, float g, float b) { return glm::vec4(r, g, b, 1.0f); }, {"r", "g", "b"})
      .Field("r", &glm::vec4::r)
      .Field("g", &glm::vec4::g)
      .Field("b", &glm::vec4::b)
      .Field("a", &glm::vec4::a)
      .StaticProperty("white", [] { return glm::vec4(1.0f); })
      .StaticProperty("black", [] { return glm::vec4(0, 0, 0, 1); })
      .StaticProperty("clear", [] { return glm::vec4(0.0f); })
      .StaticProperty("red", [] { return glm::vec4(1, 0, 0, 1); })
      .StaticProperty("green", [] { return glm::vec4(0, 1, 0, 1); })
      .StaticProperty("blue", [] { return glm::vec4(0, 0, 1, 1); })
      .Meta("__eq", [](const glm::vec4& a, const glm::vec4& b) { return a == b; })
      .ToString([](const glm::vec4& c) {
        return Format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
      })
      .Doc("A colour: red, green, blue and alpha from 0 to 1.");
}

void BindByteArray(Registry& registry) {
  // The length constructor yields zero-filled bytes: 4 gives four zeros, and zero or a negative
  // length gives an empty array, since a negative number turned into a size would be enormous. The
  // builder takes ownership of the indexer, which keeps no data of its own about an array and
  // finds it through self on each access.
  registry.Class<std::vector<uint8_t>>("ByteArray", kEngine)
      .Factory(
          [](int32_t length) { return ByteArray(std::vector<uint8_t>(length > 0 ? length : 0)); },
          {"length"})
      .Property(
          "Length",
          [](const std::vector<uint8_t>& bytes) { return static_cast<int32_t>(bytes.size()); })
      .Method("ToString",
              [](const std::vector<uint8_t>& bytes) {
                // Copies the bytes as they are into a ByteString, with no decoding; zero bytes are
                // kept because the copy goes by range and not by terminator.
                return ByteString{std::string(bytes.begin(), bytes.end())};
              })
      .Indexed(std::make_unique<ByteIndexer>())
      .Doc(
          "Bytes shared with the shell: b[i] from 0 to b.Length - 1, #b; changes are seen both "
          "ways.");
}

void BindTime(Registry& registry) {
  // Empty local type that merely gives Library a distinct type to register under; no instance is
  // created here. Input and Application below do the same.
  struct Time {};
  // Each getter asks the World for its clock when it is read, so scripts see the current value and
  // not one captured at registration. None of them has a setter.
  registry.Library<Time>("Time", kEngine)
      .StaticProperty("time", [] { return engine::World::Get().clock().time(); })
      .StaticProperty("deltaTime", [] { return engine::World::Get().clock().delta_time(); })
      .StaticProperty("unscaledDeltaTime", [] { return engine::World::Get().clock().delta_time(); })
      .StaticProperty("fixedDeltaTime",
                      [] { return engine::World::Get().clock().fixed_delta_time(); })
      .StaticProperty("fixedTime", [] { return engine::World::Get().clock().fixed_time(); })
      .StaticProperty("frameCount", [] { return engine::World::Get().clock().frame_count(); });
}

void BindInput(Registry& registry) {
  struct Input {};
  auto key = [](const std::string& name) {
    if (const auto key = engine::ParseKey(name)) return *key;
    std::string names;
    for (size_t i = 0; i < engine::kKeyCount; ++i)
      names += (i ? ", " : "") + std::string(engine::KeyName(static_cast<engine::Key>(i)));
    throw std::invalid_argument("unknown key \"" + name + "\" (" + names + ")");
  };
  registry.Library<Input>("Input", kEngine)
      .Static("GetKey", [key](const std::string& k) { return engine::Input::Get().GetKey(key(k)); },
              {"key"})
      .Static("GetKeyDown",
              [key](const std::string& k) { return engine::Input::Get().GetKeyDown(key(k)); },
              {"key"})
      .Static("GetKeyUp",
              [key](const std::string& k) { return engine::Input::Get().GetKeyUp(key(k)); },
              {"key"})
      .StaticProperty("pointerPosition", [] { return engine::Input::Get().pointer_position(); })
      .StaticProperty("pointerHeld", [] { return engine::Input::Get().pointer_held(); })
      .StaticProperty("pointerPressed", [] { return engine::Input::Get().pointer_pressed(); })
      .StaticProperty("pointerReleased", [] { return engine::Input::Get().pointer_released(); });
}

void BindApplication(Registry& registry) {
  struct Application {};
  // The values are looked up on each read. targetFrameRate is the one entry with a setter. Quit
  // passes a request to the World.
  registry.Library<Application>("Application", kEngine)
      .StaticProperty("platform",
                      [] { return engine::PlatformName(engine::Device::Get().platform()); })
      .StaticProperty("isMobilePlatform", [] { return engine::Device::Get().is_mobile(); })
      .StaticProperty("version", [] { return engine::Device::Get().app_version(); })
      .StaticProperty("dataPath", [] { return engine::Paths::Get().data_folder(); })
      .StaticProperty("persistentDataPath", [] { return engine::Paths::Get().persistent_folder(); })
      .StaticProperty(
          "targetFrameRate", [] { return engine::Device::Get().target_frame_rate(); },
          [](int32_t fps) { engine::Device::Get().set_target_frame_rate(fps); })
      .StaticProperty("isPaused", [] { return engine::World::Get().paused(); })
      .Static("Quit", [] { engine::World::Get().RequestQuit(); });
}

}  // namespace

// Parents are registered ahead of the classes that name them: Object before SceneObject and
// Component, and Component before Behaviour and Transform. A new class fits best after its parent.
HALLSHELL_BINDINGS(scripting_engine) {
  BindObject(registry);
  BindSceneObject(registry);
  BindComponent(registry);
  BindBehaviour(registry);
  BindTransform(registry);
  BindVector2(registry);
  BindVector3(registry);
  BindQuaternion(registry);
  BindColor(registry);
  BindByteArray(registry);
  BindTime(registry);
  BindInput(registry);
  BindApplication(registry);
}
