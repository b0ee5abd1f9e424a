// The native entry hook, run once when the host loads the library.
#pragma once

#include <jni.h>

// Writes one debug line under the tag "main" and creates the one GameApp.
void dressup_app_init(JNIEnv* env);
