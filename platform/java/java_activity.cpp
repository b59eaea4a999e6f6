/*
 * Carries host calls into a Java object and messages from Java back into the shell. StartJavaHost
 * starts the machine and installs a JavaActivity; Call then builds a JNI signature from the
 * argument types, finds the method, converts the arguments and picks the JNI function by result
 * type. Messages come back through SendShellMessage, which the constructor registers on the host
 * class. A pending Java exception is cleared with TakeException, and its text goes into a C++
 * exception or a warning.
 */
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

// Each code must agree with the jvalue member ToJava fills for the same type: J with v.j, Z with
// v.z. A mismatch would make Java read the wrong member.
const char* TypeCode(const HostValue& value) {
  struct {
    const char* operator()(const std::string&) { return "Ljava/lang/String;"; }
    const char* operator()(bool) { return "Z"; }
    const char* operator()(std::int32_t) { return "I"; }
    const char* operator()(std::int64_t) { return "J"; }
  } code;
  return std::visit(code, value);
}

// Just one of the tests matches, since the variant holds one type at a time. A string creates a
// local reference, which the LocalFrame in Call frees.
jvalue ToJava(JNIEnv* env, const HostValue& value) {
  jvalue v{};
  if (auto* text = std::get_if<std::string>(&value)) v.l = NewJavaString(env, *text);
  if (auto* flag = std::get_if<bool>(&value)) v.z = *flag ? JNI_TRUE : JNI_FALSE;
  if (auto* i = std::get_if<std::int32_t>(&value)) v.i = *i;
  if (auto* l = std::get_if<std::int64_t>(&value)) v.j = *l;
  return v;
}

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

jmethodID JavaActivity::FindMethod(JNIEnv* env, const std::string& method,
                                   const std::string& signature) {
  // Java overloads share a name, so the signature must match too: Vibration with (J)V and
  // Vibration with (I)V are two entries.
  for (const FoundMethod& found : methods_)
    if (found.method == method && found.signature == signature) return found.id;
  LocalFrame frame(env, 2);
  jmethodID id =
      env->GetMethodID(env->GetObjectClass(activity_), method.c_str(), signature.c_str());
  // A failed lookup is not kept and is tried again next time; its exception stays pending for the
  // caller to take.
  if (id) methods_.push_back({method, signature, id});
  return id;
}

void JavaActivity::Signature(const std::vector<HostValue>& args, HostResult result,
                             std::string& out) {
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

HostAnswer JavaActivity::Call(const std::string& method, const std::vector<HostValue>& args,
                              HostResult result) {
  // The values array below has kMaxArgs places, so the count is checked before any argument is
  // converted.
  if (args.size() > kMaxArgs)
    throw HostCallError("the host method " + method + " is called with too many arguments");
  JNIEnv* env = vm_.Env();
  // Room for one reference per argument and eight more: three arguments ask for 11. The frame is
  // popped on the throwing paths as well.
  LocalFrame frame(env, static_cast<int>(args.size()) + 8);
  thread_local std::string signature;  // made anew for every call, in place
  Signature(args, result, signature);
  // Takes the pending exception while building the message, so the thread can make JNI calls again
  // after the throw.
  auto failure = [&](const char* what) {
    return HostCallError("the host method " + method + signature + " " + what + ": " +
                         TakeException(env));
  };
  jobject activity = activity_;
  jmethodID id = FindMethod(env, method, signature);
  if (!id) throw failure("is missing or has another signature");
  jvalue values[kMaxArgs];
  for (size_t i = 0; i < args.size(); ++i) values[i] = ToJava(env, args[i]);

  HostAnswer answer;
  switch (result) {
    // Leaves the answer at std::monostate.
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
      auto text = static_cast<jstring>(env->CallObjectMethodA(activity, id, values));
      // After an exception the returned reference has no meaning, so it is converted only when
      // none is pending.
      if (!env->ExceptionCheck())
        answer = text ? std::optional<std::string>(ToUtf8(env, text)) : std::nullopt;
      break;
    }
  }
  // The JNI call functions return normally even when the Java method threw, so the exception has
  // to be asked for. The answer set above is then discarded.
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
