// What the Settings page shows of the calendar link, apart from its widgets.
#pragma once

#include <QString>
#include <string>

namespace tw {

// What the link entry holds while a link is stored: mask characters, never the
// link, so that no widget text carries it.
extern const QString LINK_STAND_IN;

// text with every occurrence of the link (trimmed, any case) replaced by a
// neutral word: a failure message must never show it.
QString without_link(QString text, const std::string& link);

} // namespace tw
