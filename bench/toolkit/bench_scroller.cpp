// A 3-second fling session over a list of 2,000 tiles: repeated flicks of the finger,
// each followed by coasting, 90 frames at 30 frames a second. Measures the scroller's
// work per frame (the update step on the frame tick) and per pointer move; drawing is
// not part of it.

#include "platform/displayobject.h"
#include "platform/percentile.h"
#include "platform/stage.h"
#include "toolkit/filledrect.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/tilebox.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTiles = 2000;
constexpr int kFrames = 90;

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Stage stage(QSize(1024, 768));
    stage.setTickerRunning(false);

    auto *content = new DisplayObject(stage.root());
    auto *grid = new TileBox(content);
    grid->setWidth(940);
    grid->setHorizontalGap(16);
    grid->setVerticalGap(16);
    grid->setPadding(20);
    for (int i = 0; i < kTiles; ++i)
        grid->addChild(new FilledRect(QSizeF(300, 210), QColor::fromHsv(i % 360, 120, 200)));
    grid->layout();
    auto *canvas = new FilledRect(QSizeF(1024, 768), Qt::white, stage.root());

    IPhoneScroll scroller;
    scroller.setTarget(content, canvas);
    scroller.setDir(IPhoneScroll::VERT);
    int scrolls = 0;
    QObject::connect(&scroller, &IPhoneScroll::scrolled, [&] { ++scrolls; });

    std::vector<double> frameTimes;
    std::vector<double> moveTimes;
    auto frame = [&] {
        const auto a = Clock::now();
        stage.advanceFrame();
        frameTimes.push_back(ms(a, Clock::now()));
    };

    // Flick up: three quick moves of 80 pixels, release, coast; again until 90 frames.
    while (int(frameTimes.size()) < kFrames) {
        QPointF p(500, 600);
        scroller.press(p);
        for (int i = 0; i < 3 && int(frameTimes.size()) < kFrames; ++i) {
            p.ry() -= 80;
            const auto a = Clock::now();
            scroller.move(p);
            moveTimes.push_back(ms(a, Clock::now()));
            frame();
        }
        scroller.release();
        for (int i = 0; i < 12 && int(frameTimes.size()) < kFrames; ++i)
            frame();
    }

    double total = 0;
    for (double t : frameTimes)
        total += t;
    double moveTotal = 0;
    for (double t : moveTimes)
        moveTotal += t;
    std::printf("scroller: %d tiles, list %.0f px tall, %d frames (%d scroll steps), "
                "travelled to y = %d\n",
                kTiles, grid->height(), kFrames, scrolls, scroller.position());
    std::printf("per frame: mean %.4f ms, median %.4f ms, worst %.4f ms; per move: mean %.4f ms\n",
                total / kFrames, percentile(frameTimes, 0.5), percentile(frameTimes, 1.0),
                moveTimes.empty() ? 0.0 : moveTotal / double(moveTimes.size()));
    std::printf("goal: under 1 ms of scroller work per frame\n");
    return 0;
}
