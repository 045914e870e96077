#pragma once
// How the screens' tests keep their pictures.
#include <QImage>
#include <QPixmap>
#include <QString>

namespace kvtest {

// Keeps a picture of a screen at `path` (a PNG) with zlib's quickest compression, as the
// journeys keep theirs: a run keeps some 1,200 of them, written once and seldom read, and zlib's
// default level took 41 s of CPU to write them where its quickest takes 29 s, for files 15 %
// larger.
inline constexpr int kQuickPng = 85; // Qt's PNG quality for zlib's level 1
inline bool savePicture(const QImage& picture, const QString& path) { return picture.save(path, "PNG", kQuickPng); }
inline bool savePicture(const QPixmap& picture, const QString& path) { return picture.save(path, "PNG", kQuickPng); }

} // namespace kvtest
