#pragma once

#include <QString>

// Catalogues for the whole-program benchmarks.
namespace BenchCatalogue {

// The build's sample catalogue (made by the sample_catalogue target).
QString sampleAppDir();

// An application folder with `designs` designs made from the sample's: the sample's
// rows repeated with new design numbers and titles, each with the picture files of the
// design it repeats (the content folders are links to the sample's), and the sample's
// featured slides. Made again when it is missing or older than the sample's database.
// Empty on failure, with error set.
QString largeAppDir(int designs, QString *error);

// An application folder made by the content tool with `designs` designs, each with a
// tile picture of its own (sample --distinct-pictures, seed 1), imported. Made once in
// the build folder (bench-scale-N) and kept: remove the folder to make it again. Empty
// on failure, with error set.
QString distinctAppDir(int designs, QString *error);

// Tiles the explore list shows for a catalogue (a design in two age sections has two).
int tileCount(const QString &appDir);

} // namespace BenchCatalogue
