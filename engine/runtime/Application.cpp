/*
 * Keeps one global pointer to the newest Application: the constructor sets it, and the destructor
 * clears it only if it still points there.
 */
#include "engine/runtime/Application.h"

#include "engine/base/Log.h"

namespace ze {

namespace {
Application* g_application = nullptr;
}

Application::Application() {
    if (g_application) ZLOGW("a second application object was created; it replaces the first");
    g_application = this;
}

Application::~Application() {
    if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() {
    return g_application;
}

}  // namespace ze
