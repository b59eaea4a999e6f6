#pragma once

#include <jni.h>

#include <string>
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

  HostAnswer Call(const std::string& method, const std::vector<HostValue>& args,
                  HostResult result) override;

  // The JNI signature of a call: "(Ljava/lang/String;Z)V".
  static std::string Signature(const std::vector<HostValue>& args, HostResult result);

 private:
  JavaVm& vm_;
  jobject activity_ = nullptr;  // global reference: the current activity
};

// Starts the virtual machine for "CLASSPATH:CLASS" and installs an instance of CLASS as the
// host activity; throws JavaStartError.
void StartJavaHost(const std::string& class_path_and_class,
                   const std::vector<std::string>& vm_options = {});

}  // namespace platform
