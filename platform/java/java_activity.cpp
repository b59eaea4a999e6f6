#include "platform/java/java_activity.h"

#include <algorithm>
#include <memory>

#include "engine/log.h"
#include "platform/native_messages.h"

namespace platform {
namespace {

// Java calls this, and a C++ exception must not unwind through Java frames, so a std::exception
// ends here as a log line. A null argument arrives as empty text through ToUtf8.
void JNICALL SendShellMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring text) {
  try {
    NativeMessages::Send(ToUtf8(env, object), ToUtf8(env, method), ToUtf8(env, text));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("a message from the host was lost: ") + e.what());
  }
}

const char* TypeCode(const HostValue& value) {
  struct {
    const char* operator()(std::string_view) { return "Ljava/lang/String;"; }
    const char* operator()(bool) { return "Z"; }
    const char* operator()(std::int32_t) { return "I"; }
    const char* operator()(std::int64_t) { return "J"; }
  } code;
  return std::visit(code, value);
}

// The argument and result types of a call in a few bits: two a type, then the argument count.
std::uint32_t Shape(std::span<const HostValue> args, HostResult result) {
  auto shape = static_cast<std::uint32_t>(result);
  for (const HostValue& arg : args) shape = shape << 2 | static_cast<std::uint32_t>(arg.index());
  return shape << 4 | static_cast<std::uint32_t>(args.size());
}

jvalue ToJava(JNIEnv* env, const HostValue& value) {
  jvalue v{};
  if (auto* text = std::get_if<std::string_view>(&value)) v.l = NewJavaString(env, *text);
  if (auto* flag = std::get_if<bool>(&value)) v.z = *flag ? JNI_TRUE : JNI_FALSE;
  if (auto* i = std::get_if<std::int32_t>(&value)) v.i = *i;
  if (auto* l = std::get_if<std::int64_t>(&value)) v.j = *l;
  return v;
}

// The local references of one call (its string arguments and its result), deleted when the call
// ends, also when it throws.
class CallReferences {
 public:
  explicit CallReferences(JNIEnv* env) : env_(env) {}
  ~CallReferences() {
    for (size_t i = 0; i < count_; ++i) env_->DeleteLocalRef(refs_[i]);
  }
  CallReferences(const CallReferences&) = delete;
  CallReferences& operator=(const CallReferences&) = delete;

  template <class Ref>
  Ref Keep(Ref ref) {
    if (ref) refs_[count_++] = ref;
    return ref;
  }

 private:
  JNIEnv* env_;
  jobject refs_[JavaActivity::kMaxArgs + 1];
  size_t count_ = 0;
};

}  // namespace

JavaActivity::JavaActivity(JavaVm& vm, const std::string& class_name) : vm_(vm) {
  JNIEnv* env = vm_.Env();
  LocalFrame frame(env, 8);
  std::string slashed = class_name;
  // JNI looks classes up with slashes: app.Host becomes app/Host.
  std::replace(slashed.begin(), slashed.end(), '.', '/');
  jclass cls = env->FindClass(slashed.c_str());
  if (!cls)
    throw JavaStartError("the host class " + class_name + " is not found: " + TakeException(env));
  jmethodID make = env->GetMethodID(cls, "<init>", "()V");
  if (!make)
    throw JavaStartError("the host class " + class_name +
                         " has no constructor without arguments: " + TakeException(env));
  jobject activity = env->NewObject(cls, make);
  if (!activity)
    throw JavaStartError("the host class " + class_name +
                         " could not be made: " + TakeException(env));
  // The local reference ends with the frame, and local references are bound to one thread, so the
  // object is kept through a global one until the destructor.
  activity_ = env->NewGlobalRef(activity);

  const JNINativeMethod native = {
      const_cast<char*>(kMessageMethod),
      const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
      reinterpret_cast<void*>(&SendShellMessage)};
  // Calls into the class work without this method, so a failure only warns. TakeException also
  // clears the error that RegisterNatives leaves pending, which would otherwise disturb the next
  // JNI call.
  if (env->RegisterNatives(cls, &native, 1) != 0)
    engine::Log::Warning("the host class " + class_name + " declares no native " + kMessageMethod +
                         "(String, String, String); it cannot send messages (" +
                         TakeException(env) + ")");
}

JavaActivity::~JavaActivity() {
  vm_.Env()->DeleteGlobalRef(activity_);
}

jmethodID JavaActivity::FindMethod(JNIEnv* env, std::string_view method,
                                   std::span<const HostValue> args, HostResult result) {
  const std::uint32_t shape = Shape(args, result);
  for (const FoundMethod& found : methods_)
    if (found.shape == shape && found.method == method) return found.id;
  std::string signature;
  Signature(args, result, signature);
  LocalFrame frame(env, 2);
  std::string name(method);
  jmethodID id = env->GetMethodID(env->GetObjectClass(activity_), name.c_str(), signature.c_str());
  if (id) methods_.push_back({std::move(name), shape, id});
  return id;
}

void JavaActivity::Signature(std::span<const HostValue> args, HostResult result, std::string& out) {
  out = "(";
  for (const HostValue& arg : args) out += TypeCode(arg);
  out += ")";
  switch (result) {
    case HostResult::Void:
      out += "V";
      break;
    case HostResult::Boolean:
      out += "Z";
      break;
    case HostResult::Int:
      out += "I";
      break;
    case HostResult::String:
      out += "Ljava/lang/String;";
      break;
  }
}

HostAnswer JavaActivity::Call(std::string_view method, std::span<const HostValue> args,
                              HostResult result) {
  if (args.size() > kMaxArgs)
    throw HostCallError("the host method " + std::string(method) +
                        " is called with too many arguments");
  JNIEnv* env = vm_.Env();
  CallReferences references(env);
  auto failure = [&](const char* what) {
    std::string signature;
    Signature(args, result, signature);
    return HostCallError("the host method " + std::string(method) + signature + " " + what + ": " +
                         TakeException(env));
  };
  jobject activity = activity_;
  jmethodID id = FindMethod(env, method, args, result);
  if (!id) throw failure("is missing or has another signature");
  jvalue values[kMaxArgs];
  for (size_t i = 0; i < args.size(); ++i) {
    values[i] = ToJava(env, args[i]);
    if (std::holds_alternative<std::string_view>(args[i])) references.Keep(values[i].l);
  }

  HostAnswer answer;
  switch (result) {
    case HostResult::Void:
      env->CallVoidMethodA(activity, id, values);
      break;
    case HostResult::Boolean:
      answer = env->CallBooleanMethodA(activity, id, values) == JNI_TRUE;
      break;
    case HostResult::Int:
      answer = static_cast<std::int32_t>(env->CallIntMethodA(activity, id, values));
      break;
    case HostResult::String: {
      auto text =
          references.Keep(static_cast<jstring>(env->CallObjectMethodA(activity, id, values)));
      // A method that threw gives no object: only a null result can mean an exception.
      if (!text && env->ExceptionCheck()) throw failure("threw");
      answer = text ? std::optional<std::string>(ToUtf8(env, text)) : std::nullopt;
      return answer;
    }
  }
  if (env->ExceptionCheck()) throw failure("threw");
  return answer;
}

void StartJavaHost(const std::string& class_path_and_class,
                   const std::vector<std::string>& vm_options) {
  // Splits at the last colon, because a class path may hold colons itself: a.jar:b.jar:app.Host
  // gives a.jar:b.jar and app.Host. A colon at either end would leave one half empty and is
  // refused.
  const size_t colon = class_path_and_class.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == class_path_and_class.size())
    throw JavaStartError("\"" + class_path_and_class + "\" is not CLASSPATH:CLASS");
  JavaVm& vm = JavaVm::Start(class_path_and_class.substr(0, colon), vm_options);
  // When the class cannot be made, the machine already runs and stays; another StartJavaHost in
  // this process then fails in JavaVm::Start.
  HostActivity::Install(std::make_shared<JavaActivity>(vm, class_path_and_class.substr(colon + 1)));
}

}  // namespace platform
