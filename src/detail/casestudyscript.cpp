#include "detail/casestudyscript.h"

#include "content/playgrounddata.h"
#include "detail/casestudypanel.h"
#include "detail/studyiconbutton.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/scriptcommands.h"
#include "core/navmanager.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <memory>

namespace CaseStudyScript {

namespace {

QPointer<CaseStudyPanel> g_panel;
constexpr int OPEN_TIMEOUT_MS = 20000;

QString currentListKey()
{
    const QString key =
        CaseStudyPanel::groupListKey(DataStore::getString(QStringLiteral("caseStudiesGroup")));
    return key.isEmpty() ? QStringLiteral("caseStudiesSwipeGroupAll") : key;
}

void open(const QStringList &args, const ScriptCommands::Done &done)
{
    if (args.size() != 1)
        return done(QStringLiteral("open takes DESIGN_ID or @POSITION"));
    const QString listKey = currentListKey();
    const QVariantList rows = DataStore::getList(listKey);
    const auto idAt = [&rows](int i) {
        return rows.at(i).toMap().value(QStringLiteral("design_id")).toString();
    };
    QString id = args.first();
    int index = -1;
    if (id.startsWith(QLatin1Char('@'))) {
        bool ok = false;
        index = id.mid(1).toInt(&ok);
        if (!ok || index < 0 || index >= rows.size())
            return done(
                QStringLiteral("the current list (%1) has no position %2").arg(listKey, id.mid(1)));
        id = idAt(index);
    } else {
        for (int i = 0; i < rows.size() && index < 0; ++i) {
            if (idAt(i) == id)
                index = i;
        }
    }
    if (index < 0)
        return done(QStringLiteral("design %1 is not in the current list (%2)").arg(id, listKey));

    // What a tile tap does.
    if (Stage *stage = Stage::instance())
        stage->scene()->setFocusItem(nullptr);
    PlaygroundData::loadPlaygroundData(id, uint(index));
    DataStore::set(QStringLiteral("current_playground_id"), id);
    NavManager::STATE_MACHINE()->changeState(Constants::PANEL_CASE_STUDY);

    CaseStudyPanel *screen = g_panel;
    if (!screen)
        return done(QStringLiteral("no case-study screen in this build"));
    auto finished = std::make_shared<bool>(false);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(screen, &CaseStudyPanel::backgroundShown, screen,
                                   [done, id, finished, connection](const QString &shown) {
                                       if (shown != id || *finished)
                                           return;
                                       *finished = true;
                                       QObject::disconnect(*connection);
                                       done({});
                                   });
    QTimer::singleShot(OPEN_TIMEOUT_MS, screen, [done, id, finished, connection] {
        if (*finished)
            return;
        *finished = true;
        QObject::disconnect(*connection);
        done(QStringLiteral("design %1 did not show within %2 s")
                 .arg(id)
                 .arg(OPEN_TIMEOUT_MS / 1000));
    });
}

void section(const QStringList &args, const ScriptCommands::Done &done)
{
    if (args.size() != 1 || !CaseStudyPanel::sectionKeys().contains(args.first()))
        return done(QStringLiteral("section takes one of %1")
                        .arg(CaseStudyPanel::sectionKeys().join(QLatin1Char(' '))));
    CaseStudyPanel *screen = g_panel;
    if (!screen || !screen->isOnStage())
        return done(QStringLiteral("the case-study screen is not shown"));
    if (!screen->barKeys().contains(args.first()))
        return done(
            QStringLiteral("the %1 button is not in the bar of this design").arg(args.first()));
    StudyIconButton *button = screen->sectionButton(args.first());
    QGraphicsView *view = Stage::instance() ? Stage::instance()->view() : nullptr;
    if (!view)
        return done(QStringLiteral("no view to tap on"));
    const QPointF centre = button->mapToScene(button->boundingRect().center());
    ScriptCommands::tap(view, view->mapFromScene(centre));
    done({});
}

} // namespace

void setPanel(CaseStudyPanel *panel)
{
    g_panel = panel;
}

CaseStudyPanel *panel()
{
    return g_panel;
}

void registerCommands()
{
    ScriptCommands::add(QStringLiteral("open"), open);
    ScriptCommands::add(QStringLiteral("section"), section);
}

} // namespace CaseStudyScript
