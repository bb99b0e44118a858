#pragma once

#include "support/testsandbox.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <memory>

class Stage;

// The media tests' sandbox (see TestSandbox; the content server is a closed port): content
// path resolution pointed at its folders, the design screen's size, opened files recorded
// instead of launched, not Android, and a stage for the overlay's top layer. Photographs
// are real JPEG files; videos and documents are copies of the build's sample catalogue.
class MediaFixture : public TestSandbox
{
public:
    MediaFixture();
    ~MediaFixture();

    // A JPEG of that size (a gradient with a band, so halves differ) in the package.
    void writePhoto(const QString &contentPath, QSize size, QColor colour) const;
    // The packaged copy of a sample file whose name ends in suffix ("-video-1.mp4",
    // "-2d-top-view.pdf"); empty (and the test fails) when the build has none.
    QString copySample(const QString &suffix, const QString &contentPath) const;
    static QString sampleFile(const QString &suffix);

    Stage *stage() const { return _stage.get(); }

private:
    std::unique_ptr<Stage> _stage;
};
