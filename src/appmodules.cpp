// The parts of the application it opens as modules on first use (see
// platform/moduleloader.h). Compiled only into a program that loads them; a program
// that links the parts in gets the direct get() of each part's own library instead.

#include "catalogue/scanmodule.h"
#include "media/playbackmodule.h"
#include "platform/moduleloader.h"

namespace {

template <typename Part> Part *openPart(const QString &name, const char *symbol, QString *error)
{
    using Entry = Part *(*)();
    const auto entry = reinterpret_cast<Entry>(ModuleLoader::entry(name, symbol, error));
    return entry ? entry() : nullptr;
}

} // namespace

ScanModule *ScanModule::get(QString *error)
{
    return openPart<ScanModule>(QStringLiteral("scan"), ENTRY, error);
}

PlaybackModule *PlaybackModule::get(QString *error)
{
    return openPart<PlaybackModule>(QStringLiteral("playback"), ENTRY, error);
}
