#include "platform/java/java_vm.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/text_encoding.h"

namespace platform {
namespace {

JavaVm* running = nullptr;

using CreateJavaVM = jint (*)(JavaVM**, void**, void*);

}  // namespace

std::string JavaVm::LibraryPath = HALLSHELL_LIBJVM;

JavaVm& JavaVm::Start(const std::string& class_path, const std::vector<std::string>& options) {
  if (running) throw JavaStartError("a Java virtual machine already runs in this process");
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_GLOBAL offers
  // the library's symbols to libraries loaded after it.
  void* library = dlopen(LibraryPath.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!library)
    throw JavaStartError("cannot load the Java virtual machine: " + std::string(dlerror()));
  auto create = reinterpret_cast<CreateJavaVM>(dlsym(library, "JNI_CreateJavaVM"));
  if (!create) throw JavaStartError(LibraryPath + " has no JNI_CreateJavaVM");

  std::vector<std::string> texts = {"-Djava.class.path=" + class_path,
                                    "-Xrs"};  // the shell keeps its own signal handlers
  texts.insert(texts.end(), options.begin(), options.end());
  std::vector<JavaVMOption> vm_options(texts.size());
  // The options point into the strings of texts, so texts must not grow or change between here and
  // the return of create.
  for (size_t i = 0; i < texts.size(); ++i) vm_options[i].optionString = texts[i].data();
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(vm_options.size());
  args.options = vm_options.data();
  // An option the machine does not know makes the start fail instead of being ignored.
  args.ignoreUnrecognized = JNI_FALSE;

  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  const jint result = create(&vm, reinterpret_cast<void**>(&env), &args);
  if (result != JNI_OK)
    throw JavaStartError("the Java virtual machine did not start (JNI error " +
                         std::to_string(result) + ")");
  // Set only after the machine is up, so a failed start leaves Running() at nullptr.
  running = new JavaVm(vm);  // lives until the process ends, as the machine does
  return *running;
}

JavaVm* JavaVm::Running() {
  return running;
}

JNIEnv* JavaVm::Env() {
  thread_local JNIEnv* attached = nullptr;  // an environment belongs to its thread
  if (attached) return attached;
  // Another name for the thread's cached pointer, so GetEnv or the attach fills the cache directly
  // and later calls on this thread return at the top.
  JNIEnv*& env = attached;
  const jint state = vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8);
  if (state == JNI_OK) return env;
  // A daemon thread does not hold up the machine's shutdown, and the shell's threads never detach
  // themselves here.
  if (state == JNI_EDETACHED &&
      vm_->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) == JNI_OK)
    return env;
  throw std::runtime_error("this thread cannot reach the Java virtual machine");
}

LocalFrame::LocalFrame(JNIEnv* env, int capacity) : env_(env) {
  // A failed push leaves an exception pending and no frame. Because the constructor throws, the
  // destructor does not run, so nothing is popped that was not pushed.
  if (env_->PushLocalFrame(capacity) != 0) {
    env_->ExceptionClear();
    throw std::runtime_error("the Java virtual machine is out of memory for local references");
  }
}

LocalFrame::~LocalFrame() {
  // The nullptr means that no reference is carried out of the frame: whatever must outlive it
  // needs a global reference or a C++ copy.
  env_->PopLocalFrame(nullptr);
}

jstring NewJavaString(JNIEnv* env, std::string_view utf8) {
  // Java takes UTF-16. ASCII, the usual case, widens byte by byte, short texts on the stack;
  // anything else goes through the decoder (invalid sequences become U+FFFD).
  constexpr size_t kShort = 256;
  jchar short_chars[kShort];
  std::vector<jchar> long_chars;
  const jchar* chars = short_chars;
  size_t length = utf8.size();
  if (std::all_of(utf8.begin(), utf8.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    jchar* out = short_chars;
    if (length > kShort) {
      long_chars.resize(length);
      out = long_chars.data();
    }
    std::copy(utf8.begin(), utf8.end(), out);
    chars = out;
  } else {
    const std::vector<std::uint8_t> utf16 = core::Utf8ToUtf16Le(utf8);
    length = utf16.size() / 2;
    long_chars.resize(length);
    std::memcpy(long_chars.data(), utf16.data(), length * sizeof(jchar));
    chars = long_chars.data();
  }
  jstring text = env->NewString(chars, static_cast<jsize>(length));
  if (!text) throw std::runtime_error("a Java string could not be made: " + TakeException(env));
  return text;
}

std::string ToUtf8(JNIEnv* env, jstring text) {
  if (!text) return {};
  // Counts UTF-16 units, not characters: a character outside the basic plane counts as two.
  const jsize length = env->GetStringLength(text);
  constexpr jsize kShort = 256;
  jchar short_chars[kShort];
  // Stays empty up to 256 units, so short texts need no heap buffer for the UTF-16 side.
  std::vector<jchar> long_chars(length > kShort ? length : 0);
  jchar* chars = length > kShort ? long_chars.data() : short_chars;
  // Copies into our own buffer, so there is nothing to release afterwards.
  env->GetStringRegion(text, 0, length, chars);
  if (std::all_of(chars, chars + length, [](jchar c) { return c < 0x80; }))
    return std::string(chars, chars + length);
  return core::Utf16LeToUtf8(std::span(reinterpret_cast<const std::uint8_t*>(chars),
                                       static_cast<size_t>(length) * sizeof(jchar)));
}

std::string TakeException(JNIEnv* env) {
  jthrowable thrown = env->ExceptionOccurred();
  if (!thrown) return "no exception";
  // Cleared before the calls below, because FindClass and most other JNI functions must not run
  // with an exception pending. The local reference in thrown stays valid.
  env->ExceptionClear();
  LocalFrame frame(env, 4);
  jclass throwable = env->FindClass("java/lang/Throwable");
  jmethodID to_string =
      throwable ? env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
  jobject text = to_string ? env->CallObjectMethod(thrown, to_string) : nullptr;
  // The description can fail as well: toString may throw or return null. That second exception is
  // cleared too, so none is left pending for the caller.
  if (env->ExceptionCheck() || !text) {
    env->ExceptionClear();
    return "an exception that cannot describe itself";
  }
  return ToUtf8(env, static_cast<jstring>(text));
}

}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's final check stops every thread with ptrace, which the Java virtual machine's
// threads (they take SIGSEGV on purpose) do not survive: a process that started a machine skips
// the check. Other processes keep it.
extern "C" int __lsan_is_turned_off() {
  return platform::JavaVm::Running() != nullptr;
}
#endif
