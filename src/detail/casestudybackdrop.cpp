#include "detail/casestudybackdrop.h"

#include "core/constants.h"
#include "detail/casestudybackground.h"
#include "detail/casestudygeometry.h"
#include "detail/casestudysnapshot.h"
#include "detail/logging.h"
#include "platform/displayobject.h"
#include "platform/imageloader.h"
#include "platform/tween.h"
#include "toolkit/glassfroster.h"
#include "update/localimageresolver.h"

namespace G = CaseStudyGeometry;

namespace {

bool g_frostCache = true;
const QColor NO_PICTURE_COLOUR(0x16, 0x1E, 0x27);

} // namespace

void CaseStudyBackdrop::setFrostCacheEnabled(bool enabled)
{
    g_frostCache = enabled;
}

CaseStudyBackdrop::CaseStudyBackdrop(QGraphicsItem *screen, QObject *parent)
    : QObject(parent), _screen(screen), _loader(new ImageLoader(this)),
      _background(new CaseStudyBackground(G::backgroundSize(), screen)),
      _layerContainer(new DisplayObject(screen)), _footerLayer(new GlassFroster(_layerContainer)),
      _titleLayer(new GlassFroster(_layerContainer)),
      _contentLayer(new GlassFroster(_layerContainer)),
      _snapshot(new CaseStudySnapshot(QSize(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT),
                                      screen))
{
    _footerLayer->setObjectName(QStringLiteral("footer_layer"));
    _titleLayer->setObjectName(QStringLiteral("title_layer"));
    _contentLayer->setObjectName(QStringLiteral("content_layer"));
    _snapshot->setVisible(false);

    connect(_loader, &ImageLoader::loaded, this, &CaseStudyBackdrop::onLoaded);
    connect(_loader, &ImageLoader::failed, this, &CaseStudyBackdrop::onFailed);
    connect(_background, &CaseStudyBackground::swiped, this, &CaseStudyBackdrop::swiped);
    connect(_background, &CaseStudyBackground::tapped, this, [this] {
        if (_takesTaps)
            emit tapped();
    });
}

CaseStudyBackdrop::~CaseStudyBackdrop()
{
    _loader->cancel();
}

void CaseStudyBackdrop::setUp()
{
    _background->setPos(G::SIDEBAR, 0);
    const QRect footerRegion = G::footerFrostRegion();
    _footerLayer->resize(footerRegion.x(), footerRegion.y(), footerRegion.width(),
                         footerRegion.height());
    _layerContainer->setPos(G::SIDEBAR, 0);
}

void CaseStudyBackdrop::load(const QString &src, const QString &designId, bool transition)
{
    if (transition) {
        // A snapshot fully on screen already shows the screen as it is now.
        if (!_snapshotOnScreen || _snapshot->opacity() < 1 ||
            Tween::isTweening(_snapshot, "opacity"))
            _snapshot->capture(_screen);
    } else {
        _background->clear();
        _snapshot->clear();
    }
    Tween::kill(_snapshot, "opacity");
    _snapshot->setOpacity(1);
    _snapshot->setVisible(_snapshotOnScreen);

    _loadingDesignId = designId;
    const QString address = src.isEmpty() ? QString() : LocalImageResolver::resolve(src);
    if (address.isEmpty()) {
        _loader->cancel();
        // Reported on the next turn, as a failed load would be.
        QMetaObject::invokeMethod(this, &CaseStudyBackdrop::onFailed, Qt::QueuedConnection);
        return;
    }
    _loader->load(address);
}

void CaseStudyBackdrop::onLoaded()
{
    _takesTaps = true;
    liftSnapshot();
    _background->drawPicture(_loader->image(), G::backgroundScale());
    _background->setY(G::backgroundY(_background->bitmap().height()));
    frost(_loader->address());
    _shownDesignId = _loadingDesignId;
    emit shown(_shownDesignId);
}

void CaseStudyBackdrop::onFailed()
{
    // A newer load is under way: its own answer will come.
    if (_loader->isLoading())
        return;
    qCInfo(lcDetail) << "no photograph for design" << _loadingDesignId;
    _takesTaps = true;
    _background->clear(NO_PICTURE_COLOUR);
    _background->setY(G::backgroundY(_background->bitmap().height()));
    liftSnapshot();
    frost(NO_PICTURE_ID);
    _shownDesignId = _loadingDesignId;
    emit shown(_shownDesignId);
}

void CaseStudyBackdrop::frost(const QString &id)
{
    const bool cache = g_frostCache;
    _titleLayer->frost(_background, id, 1, cache, QPoint(0, int(_background->y())));
    _footerLayer->frost(_background, id, 1, cache);
    _contentLayer->frost(_background, id, 1, cache);
}

void CaseStudyBackdrop::coverScreen()
{
    _snapshot->capture(_screen);
    Tween::kill(_snapshot, "opacity");
    _snapshot->setOpacity(1);
    _snapshot->setVisible(true);
    _snapshotOnScreen = true;
}

void CaseStudyBackdrop::liftSnapshot()
{
    if (!_snapshotOnScreen)
        return;
    Tween::fadeOut(_snapshot, SNAPSHOT_FADE_MS, [this] { _snapshotOnScreen = false; });
}

void CaseStudyBackdrop::clearSnapshot()
{
    _snapshot->clear();
}
