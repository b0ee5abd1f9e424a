// The JNI side of the desktop game (jni_entry.cpp), for the Java host's
// launcher, which makes the VM itself.
#pragma once

#include <jni.h>

namespace desktop {

// What the library's load hook does for the game, the VM aside: makes the
// one GameApp and names the game thread for the VM.
void makeGame();

// Binds the host class's native methods to this library, for a VM that did
// not load it (the Java host's launcher). False with the exception cleared
// when the class lacks them.
bool bindHostNatives(JNIEnv* env, jclass host);

} // namespace desktop
