// The bridge's host side for the Java hosts: each call looks the host class's
// static method up afresh over JNI, calls it, and drops the class reference.
#include "bridge/host_side.hpp"
#include "jni/jni.hpp"

namespace bridge {

void callHost(const char* hostClass, HostCall call, bool flag) {
    const HostMethod method = hostMethod(call);
    eng::jni::MethodInfo info;
    if (!eng::jni::getStaticMethodInfo(info, hostClass, method.name, method.signature)) {
        return;
    }
    if (method.takesFlag) {
        const jboolean arg = flag ? JNI_TRUE : JNI_FALSE;
        info.env->CallStaticVoidMethod(info.classID, info.methodID, arg);
    } else {
        info.env->CallStaticVoidMethod(info.classID, info.methodID);
    }
    // A throwing host must not leave the exception pending in the game's thread.
    eng::jni::clearPendingException(info.env, method.name);
    info.env->DeleteLocalRef(info.classID);
}

} // namespace bridge
