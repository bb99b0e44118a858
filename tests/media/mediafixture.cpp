/*
 * Builds the sandbox that the media tests run in, and puts pictures and sample files into its
 * package. The constructor sets process-wide state (screen constants, the isAndroid flag, the
 * recorder of opened files), so a new fixture for each test undoes what the one before changed.
 * copySample() finds its source through sampleFile() and reports a missing file as a test failure.
 */
#include "mediafixture.h"

#include "artwork/artwork.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "platform/stage.h"
#include "platform/systemservices.h"
#include "support/testfiles.h"
#include "update/localimageresolver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

MediaFixture::MediaFixture() : TestSandbox(Server::Closed, &LocalImageResolver::init)
{
    Artwork::loadFonts();
    Constants::resetScreenSize();
    // Tests of the Android path set this flag to true after construction, and the next fixture
    // puts it back.
    DataStore::set(QStringLiteral("isAndroid"), false);
    SystemServices::instance()->setMode(SystemServices::Mode::Record);
    SystemServices::instance()->clearOpened();
    _stage = std::make_unique<Stage>(QSize(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT));
    _stage->setTickerRunning(false);
}

MediaFixture::~MediaFixture()
{
    resetSharedState();
    _stage.reset();
}

void MediaFixture::writePhoto(const QString &contentPath, QSize size, QColor colour) const
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, colour.lighter(140));
    sky.setColorAt(1, colour.darker(140));
    painter.fillRect(image.rect(), sky);
    painter.fillRect(QRect(0, 0, size.width() / 4, size.height()), Qt::white);
    // The painter has to let go of the image before it is encoded.
    painter.end();
    TestFiles::writeImage(packagedFile(contentPath), image, "JPG", 92);
}

QString MediaFixture::sampleFile(const QString &suffix)
{
    const QString root =
        qEnvironmentVariable("CORVELLA_BINARY_DIR") + QStringLiteral("/appdir/app/2014");
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix))
            found << path;
    }
    // QDirIterator promises no order; sorting makes the same sample win on each run. With no
    // match, value(0) gives an empty string.
    found.sort();
    return found.value(0);
}

QString MediaFixture::copySample(const QString &suffix, const QString &contentPath) const
{
    const QString sample = sampleFile(suffix);
    if (sample.isEmpty()) {
        // qFail() records the failure but does not leave the test function, so callers check for
        // the empty result.
        QTest::qFail(
            qPrintable(QStringLiteral("the sample catalogue has no file ending in %1").arg(suffix)),
            __FILE__, __LINE__);
        return {};
    }
    const QString target = packagedFile(contentPath);
    QDir().mkpath(QFileInfo(target).path());
    // QFile::copy() refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    if (!QFile::copy(sample, target)) {
        QTest::qFail("sample file not copied", __FILE__, __LINE__);
        return {};
    }
    return target;
}
