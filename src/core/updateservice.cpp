#include "core/updateservice.h"

namespace {
UpdateService *g_service = nullptr;
}

UpdateService *UpdateService::instance()
{
    if (!g_service)
        g_service = new UpdateService;
    return g_service;
}

void UpdateService::setInstance(UpdateService *service)
{
    g_service = service;
}
