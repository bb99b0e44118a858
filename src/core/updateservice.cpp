#include "core/updateservice.h"

namespace {
UpdateService *g_service = nullptr;
std::function<UpdateService *()> g_factory;
} // namespace

UpdateService *UpdateService::instance()
{
    if (!g_service && g_factory)
        g_service = g_factory();
    if (!g_service) {
        // The do-nothing service, made once: an installed service may replace it and
        // be removed again, and each time it comes back.
        static UpdateService *const standIn = new UpdateService;
        g_service = standIn;
    }
    return g_service;
}

void UpdateService::setInstance(UpdateService *service)
{
    g_service = service;
}

void UpdateService::setFactory(std::function<UpdateService *()> factory)
{
    g_factory = std::move(factory);
}
