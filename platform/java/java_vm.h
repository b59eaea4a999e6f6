#pragma once

#include <jni.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The Java virtual machine could not start, or the host class could not be made.
class JavaStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The process's one embedded Java virtual machine, started through the JNI invocation API from
// the libjvm the build found. A process can create it once; it lives until the process ends.
class JavaVm {
 public:
  // libjvm's location (the build's JDK by default).
  static std::string LibraryPath;

  // Starts the machine with the class path and further options ("-Xcheck:jni"); throws
  // JavaStartError, also when one was started before.
  static JavaVm& Start(const std::string& class_path, const std::vector<std::string>& options = {});
  // The running machine, or nullptr.
  static JavaVm* Running();

  // The calling thread's environment; a thread that is not attached yet is attached.
  JNIEnv* Env();

 private:
  explicit JavaVm(JavaVM* vm) : vm_(vm) {}
  JavaVM* vm_;
};

// Holds the local references made until it ends (a JNI local frame).
class LocalFrame {
 public:
  LocalFrame(JNIEnv* env, int capacity);
  ~LocalFrame();
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;

 private:
  JNIEnv* env_;
};

// Text between the shell (UTF-8; invalid sequences become U+FFFD) and Java (UTF-16).
jstring NewJavaString(JNIEnv* env, std::string_view utf8);
// A null string reads as nullopt-free empty text here; callers that care check for null first.
std::string ToUtf8(JNIEnv* env, jstring text);

// Takes the pending Java exception (clearing it) and describes it as Throwable.toString() does:
// "java.lang.IllegalStateException: no recorder".
std::string TakeException(JNIEnv* env);

}  // namespace platform
