#include "app/app_init.hpp"

#include "app/GameApp.hpp"
#include "engine/log.hpp"

void dressup_app_init(JNIEnv* /*env*/) {
    eng::platformLog(3, "main", __func__);
    // The application lives for the whole process; the engine knows it
    // through Application::instance(), so nothing here keeps the pointer.
    new GameApp();
}
