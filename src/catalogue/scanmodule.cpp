/*
 * Implements the scan module by building its panel and passing commands on to ScanScript.
 * createScreen() also hands the new panel to ScanScript.
 */
#include "catalogue/scanmodule.h"

#include "catalogue/scanpanel.h"
#include "catalogue/scanscript.h"
#include "platform/framesource.h"
#include "platform/settings.h"

namespace {

class ScanPart final : public ScanModule
{
public:
    DisplayObject *createScreen() override
    {
        // The camera, or the pictures or video given with --camera-frames.
        auto *panel = new ScanPanel(FrameSource::create(Settings::current().cameraFrames));
        ScanScript::setPanel(panel);
        return panel;
    }

    void runCommand(const QString &name, const QStringList &args,
                    const ScriptCommands::Done &done) override
    {
        ScanScript::run(name, args, done);
    }

    bool listResults() override { return ScanScript::listResults(); }
};

} // namespace

// C linkage keeps the symbol's name unmangled, so it can be looked up by name. The module is a
// static object: callers must not delete it.
extern "C" Q_DECL_EXPORT ScanModule *corvella_scan_module()
{
    static ScanPart part;
    return &part;
}
