#include "pages/page_parts.h"

#include "controls/fill.h"
#include "host/host.h"
#include "look/vector_glass.h"
#include "model/text_format.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace tw::parts {

QString cut_chars(const QString& s, qsizetype n) {
    const QList<uint> chars = s.toUcs4();
    if (chars.size() <= n)
        return s;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), n) + "...";
}

QVBoxLayout* vbox(QWidget* w, int spacing) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QHBoxLayout* hbox(QWidget* w, int spacing) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QBoxLayout* box_of(QWidget* w) {
    if (auto* l = qobject_cast<QBoxLayout*>(w->layout()))
        return l;
    return vbox(w);
}

QWidget* frame(QWidget* parent, const std::string& bg) {
    auto* f = new QWidget(parent);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, qcolor(bg));
    f->setPalette(pal);
    fill_background(f);
    return f;
}

void add_to_content(Host& host, QWidget* w, int stretch) {
    if (QWidget* content = host.content_frame())
        box_of(content)->addWidget(w, stretch);
}

void hold_date_width(QLabel* l) {
    // Every weekday meets every month within one year.
    const QFontMetrics fm(l->font());
    int widest = 0;
    const std::chrono::year_month_day first{std::chrono::year{2027} / 1 / 1};
    for (int i = 0; i < 365; ++i)
        widest = std::max(widest, fm.horizontalAdvance(q(long_date(at(add_days(first, i), 0, 0)))));
    const QMargins m = l->contentsMargins();
    l->setFixedWidth(widest + m.left() + m.right() + 2);
    l->setAlignment(Qt::AlignCenter);
}

} // namespace tw::parts
