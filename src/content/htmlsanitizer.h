#pragma once

#include <QString>

// Turns HTML from content (info copy, contact labels, component lists, details fields)
// into markup that is safe and cheap to render as rich text.
//
// Kept: b, i, em, strong, br, p, ul, ol, li, span (with a style of colour, weight,
// slant and decoration only), a with an http, https, mailto or tel href, and img whose
// src is a content path ("/app/2014/...", staying inside the content root) with its
// width, height and alt. Every other attribute goes. Any other element loses its tags
// and keeps its text; script, style and the like go with their content, as do comments
// and declarations. A link of another scheme is shown as its text, a picture from
// anywhere else not at all.
//
// The result is well formed: text is entity-decoded and escaped again, attributes are
// quoted, tags are lower case, stray end tags are dropped and open ones closed. At most
// MAX_DEPTH kept elements nest (deeper tags are dropped, their text kept) and only the
// first MAX_LENGTH characters of the input are read, so the work, and the rich-text
// layout after it, grows with the length of the text alone.
namespace HtmlSanitizer {

inline constexpr int MAX_DEPTH = 12;
inline constexpr qsizetype MAX_LENGTH = 200000;
inline constexpr int MAX_PICTURE_SIDE = 4000;

QString sanitize(const QString &html);

// An href the application opens: http and https with a host, mailto and tel. Control
// characters and white space around or inside the scheme do not disguise another one.
bool isOpenableLink(const QString &href);
// A picture source the application shows: a content path inside the content root.
bool isContentPath(const QString &src);

} // namespace HtmlSanitizer
