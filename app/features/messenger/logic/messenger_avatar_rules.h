#pragma once
// The rules behind a messenger avatar: which address a picture is cached under, whether it is
// an SVG drawing, the initials shown without a picture and the backdrop a partly transparent
// picture gets (dark behind a light logo, white behind a dark one).
#include <QByteArray>
#include <QString>

namespace kv::messenger {

// The "url" parameter of a proxy address, else the address: proxies of one picture share it.
QString avatarKey(const QString& url);
bool avatarIsSvg(const QString& url);
// "marie-claire dupont" -> "MC", "Éric" -> "ÉR", a blank name -> "?".
QString initialsOf(const QString& name);

enum class Backdrop { None, Dark, White };
// `rgba`: 4 bytes a pixel. About 4000 pixels are sampled whatever the picture's size.
Backdrop backdropFor(const QByteArray& rgba);

} // namespace kv::messenger
