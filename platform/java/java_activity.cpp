#include "platform/java/java_activity.h"

#include <algorithm>
#include <memory>

#include "engine/log.h"
#include "platform/native_messages.h"

namespace platform {
namespace {

void JNICALL SendShellMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring text) {
  try {
    NativeMessages::Send(ToUtf8(env, object), ToUtf8(env, method), ToUtf8(env, text));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("a message from the host was lost: ") + e.what());
  }
}

std::string TypeCode(const HostValue& value) {
  struct {
    const char* operator()(const std::string&) { return "Ljava/lang/String;"; }
    const char* operator()(bool) { return "Z"; }
    const char* operator()(std::int32_t) { return "I"; }
    const char* operator()(std::int64_t) { return "J"; }
  } code;
  return std::visit(code, value);
}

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
  activity_ = env->NewGlobalRef(activity);

  const JNINativeMethod native = {
      const_cast<char*>(kMessageMethod),
      const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
      reinterpret_cast<void*>(&SendShellMessage)};
  if (env->RegisterNatives(cls, &native, 1) != 0)
    engine::Log::Warning("the host class " + class_name + " declares no native " + kMessageMethod +
                         "(String, String, String); it cannot send messages (" +
                         TakeException(env) + ")");
}

JavaActivity::~JavaActivity() {
  vm_.Env()->DeleteGlobalRef(activity_);
}

std::string JavaActivity::Signature(const std::vector<HostValue>& args, HostResult result) {
  std::string signature = "(";
  for (const HostValue& arg : args) signature += TypeCode(arg);
  signature += ")";
  switch (result) {
    case HostResult::Void:
      return signature + "V";
    case HostResult::Boolean:
      return signature + "Z";
    case HostResult::Int:
      return signature + "I";
    case HostResult::String:
      return signature + "Ljava/lang/String;";
  }
  return signature;
}

HostAnswer JavaActivity::Call(const std::string& method, const std::vector<HostValue>& args,
                              HostResult result) {
  JNIEnv* env = vm_.Env();
  LocalFrame frame(env, static_cast<int>(args.size()) + 8);
  const std::string signature = Signature(args, result);
  auto failure = [&](const char* what) {
    return HostCallError("the host method " + method + signature + " " + what + ": " +
                         TakeException(env));
  };
  jobject activity = env->NewLocalRef(activity_);
  if (!activity) throw HostCallError("the host activity is gone; " + method + " is not called");
  jclass cls = env->GetObjectClass(activity);
  jmethodID id = env->GetMethodID(cls, method.c_str(), signature.c_str());
  if (!id) throw failure("is missing or has another signature");
  std::vector<jvalue> values;
  values.reserve(args.size());
  for (const HostValue& arg : args) values.push_back(ToJava(env, arg));

  HostAnswer answer;
  switch (result) {
    case HostResult::Void:
      env->CallVoidMethodA(activity, id, values.data());
      break;
    case HostResult::Boolean:
      answer = env->CallBooleanMethodA(activity, id, values.data()) == JNI_TRUE;
      break;
    case HostResult::Int:
      answer = static_cast<std::int32_t>(env->CallIntMethodA(activity, id, values.data()));
      break;
    case HostResult::String: {
      auto text = static_cast<jstring>(env->CallObjectMethodA(activity, id, values.data()));
      if (!env->ExceptionCheck())
        answer = text ? std::optional<std::string>(ToUtf8(env, text)) : std::nullopt;
      break;
    }
  }
  if (env->ExceptionCheck()) throw failure("threw");
  return answer;
}

void StartJavaHost(const std::string& class_path_and_class,
                   const std::vector<std::string>& vm_options) {
  const size_t colon = class_path_and_class.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == class_path_and_class.size())
    throw JavaStartError("\"" + class_path_and_class + "\" is not CLASSPATH:CLASS");
  JavaVm& vm = JavaVm::Start(class_path_and_class.substr(0, colon), vm_options);
  HostActivity::Install(std::make_shared<JavaActivity>(vm, class_path_and_class.substr(colon + 1)));
}

}  // namespace platform
