// Calling static Java methods of the host from the game thread.
#pragma once

#include <jni.h>

#include <string>

namespace eng::jni {

struct MethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr; // local reference; the caller deletes it
    jmethodID methodID = nullptr;
};

// Recorded by JNI_OnLoad, or by a native launcher once the VM it made on
// another thread is ready (null: none came). The class loader is the one
// that loaded the host class, kept as a global reference so that classes can
// be found from any thread (a native thread's FindClass sees only system
// classes on Android); set it before the VM.
void setJavaVM(JavaVM* vm);
JavaVM* javaVM();
void setClassLoaderFrom(JNIEnv* env, jclass appClass);
void releaseClassLoader(JNIEnv* env);

// A VM is being made: until setJavaVM, host calls wait for it (for a long
// while at most; after that they do nothing until it comes).
void expectJavaVM();

// The calling thread's environment, attaching the thread when needed (under
// the name set here; set it before the first attach); null without a VM.
// Waits for a VM that is being made.
JNIEnv* env();
void setThreadName(std::string name);

// Looks up a static method by slash-separated class path, name and
// signature. On failure any pending Java exception (ClassNotFound,
// NoSuchMethodError) is cleared and false returned.
bool getStaticMethodInfo(MethodInfo& info, const char* classPath, const char* methodName, const char* signature);

// If a Java exception is pending: describe it once in the log, clear it, and
// return true.
bool clearPendingException(JNIEnv* env, const char* context);

} // namespace eng::jni
