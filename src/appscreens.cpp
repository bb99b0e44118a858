#include "appscreens.h"

#include "analytics/trackingpoints.h"
#include "catalogue/explorepanel.h"
#include "catalogue/scanentry.h"
#include "catalogue/searchpanel.h"
#include "catalogue/searchscript.h"
#include "catalogue/videospanel.h"
#include "catalogue/videosscript.h"
#include "core/resultlisting.h"
#include "core/screenfactory.h"
#include "detail/casestudypanel.h"
#include "detail/casestudyscript.h"
#include "detail/galleryscript.h"
#include "info/contactpanel.h"
#include "info/infopanel.h"
#include "info/infoscript.h"
#include "shell/frametimeprobe.h"

void registerAppScreens()
{
    ScreenFactory::registerCreator(ScreenFactory::Kind::Explore, [] { return new ExplorePanel; });
    FrameTimeProbe::addScriptCommand();
    ScreenFactory::registerCreator(ScreenFactory::Kind::CaseStudy, [] {
        auto *panel = new CaseStudyPanel;
        CaseStudyScript::setPanel(panel);
        // Each design the screen shows is a view; a share is reported before the mail opens.
        QObject::connect(panel, &CaseStudyPanel::designShown, panel, [](const QString &id) {
            if (!id.isEmpty())
                TrackingPoints::playgroundViewed(id);
        });
        QObject::connect(panel, &CaseStudyPanel::shareRequested, panel,
                         [](const QString &id) { TrackingPoints::playgroundShared(id); });
        return panel;
    });
    CaseStudyScript::registerCommands();
    GalleryScript::registerCommands();
    // "results" asks the screen on show; registered before the search and scan screens'
    // commands, which wait for their own listings first.
    ResultListing::addScriptCommand();
    ScreenFactory::registerCreator(ScreenFactory::Kind::Search, [] {
        auto *panel = new SearchPanel;
        SearchScript::setPanel(panel);
        return panel;
    });
    SearchScript::registerCommands();
    // The scan screen and its commands; the scan part opens when one of them is used.
    ScanEntry::registerScreen();
    ScreenFactory::registerCreator(ScreenFactory::Kind::Videos, [] {
        auto *panel = new VideosPanel;
        VideosScript::setPanel(panel);
        return panel;
    });
    VideosScript::registerCommands();
    // The drawer's pages.
    ScreenFactory::registerCreator(ScreenFactory::Kind::InfoPage, [] {
        auto *page = new InfoPanel;
        InfoScript::setInfoPanel(page);
        return page;
    });
    ScreenFactory::registerCreator(ScreenFactory::Kind::ContactPage, [] {
        auto *page = new ContactPanel;
        InfoScript::setContactPanel(page);
        return page;
    });
    InfoScript::registerCommands();
}
