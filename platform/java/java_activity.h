#pragma once

#include <jni.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_activity.h"
#include "platform/java/java_vm.h"

namespace platform {

// The host activity as an object of a Java class in the embedded virtual machine. Every call
// takes the current activity anew, finds the instance method by name and the signature of its
// argument and result types, and frees its local references; a missing method, another
// signature or an exception is a HostCallError naming the method and the exception, and the
// machine stays usable. The class may declare
//   static native void SendShellMessage(String objectName, String methodName, String text);
// which the shell provides: from any Java thread it sends a message to a scene object.
class JavaActivity : public HostActivity {
 public:
  static inline const char* kMessageMethod = "SendShellMessage";

  // Makes an instance of `class_name` (dotted or with slashes) with its constructor without
  // arguments; throws JavaStartError.
  JavaActivity(JavaVm& vm, const std::string& class_name);
  ~JavaActivity() override;

  HostAnswer Call(std::string_view method, std::span<const HostValue> args,
                  HostResult result) override;

  // The JNI signature of a call: "(Ljava/lang/String;Z)V", written over `out`.
  static void Signature(std::span<const HostValue> args, HostResult result, std::string& out);

  // Host methods take at most this many arguments.
  static constexpr size_t kMaxArgs = 8;

 private:
  // The method of `method` taking `args` and giving `result` on the activity's class, found by
  // name the first time and then kept (the activity object, and so its class, stays the same);
  // nullptr (with an exception pending) when there is none.
  jmethodID FindMethod(JNIEnv* env, std::string_view method, std::span<const HostValue> args,
                       HostResult result);

  struct FoundMethod {
    std::string method;
    std::uint32_t shape;  // the argument and result types, see Shape()
    jmethodID id;
  };
  JavaVm& vm_;
  jobject activity_ = nullptr;        // global reference: the current activity
  std::vector<FoundMethod> methods_;  // a few dozen at most: searched in order
};

// Starts the virtual machine for "CLASSPATH:CLASS" and installs an instance of CLASS as the
// host activity; throws JavaStartError.
void StartJavaHost(const std::string& class_path_and_class,
                   const std::vector<std::string>& vm_options = {});

}  // namespace platform
