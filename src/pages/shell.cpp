/*
 * Builds the window frame once in the constructor and refreshes its parts separately afterwards:
 * tick the header texts, set_status_text the bottom line, and build_page the content of the scroll
 * area. Tab buttons do not build pages themselves; they pass their key to App::show. The alarms
 * page reads the store each time it is built.
 */
#include "pages/shell.h"

#include "app/app.h"
#include "app/names.h"
#include "look/palette.h"
#include "model/rules.h"
#include "pages/text_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw {

namespace {
// PlainText is set before the text, so a title such as "<b>x</b>" appears literally instead of
// being taken for markup.
QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}
} // namespace

Shell::Shell(App& app, QWidget* parent) : QWidget(parent), app_(app) {
    setAutoFillBackground(true);
    // A rule without a selector also reaches the child widgets, so these colours hold wherever a
    // child sets none itself.
    setStyleSheet(QString("background:%1; color:%2;").arg(BG, TEXT));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* header = new QWidget(this);
    header->setStyleSheet(QString("background:%1;").arg(GRAD_R));
    auto* hl = new QHBoxLayout(header);
    auto* left = new QVBoxLayout;
    greeting_ = plain_label({}, header);
    auto* title = plain_label(APP_NAME, header);
    title->setStyleSheet(QString("font-family:'%1'; font-size:24pt;").arg(FD));
    date_ = plain_label({}, header);
    next_ = plain_label({}, header);
    next_->setStyleSheet(QString("color:%1;").arg(MUTED));
    left->addWidget(greeting_);
    left->addWidget(title);
    left->addWidget(date_);
    left->addWidget(next_);
    hl->addLayout(left, 1);
    clock_ = plain_label({}, header);
    clock_->setStyleSheet(QString("font-family:'%1'; font-size:28pt;").arg(FD));
    hl->addWidget(clock_);
    outer->addWidget(header);

    auto* tabs = new QWidget(this);
    auto* tl = new QHBoxLayout(tabs);
    for (auto [key, text] : {std::pair{"alarms", "Alarms"},
                             {"calendar", "Calendar"},
                             {"notes", "Notes"},
                             {"settings", "Settings"}}) {
        auto* b = new QPushButton(text, tabs);
        // The key is copied into a std::string that the connection owns, as clicks come after the
        // loop has ended.
        connect(b, &QPushButton::clicked, this, [this, k = std::string(key)] { app_.show(k); });
        tl->addWidget(b);
    }
    outer->addWidget(tabs);

    area_ = new QScrollArea(this);
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::NoFrame);
    outer->addWidget(area_, 1);

    status_ = plain_label({}, this);
    status_->setStyleSheet(QString("background:%1; color:%2; padding:6px;").arg(GLASS_LO, MUTED));
    outer->addWidget(status_);
}

void Shell::tick(const QString& next_line) {
    // Read once, so greeting, date and clock describe the same moment even around midnight.
    auto t = app_.current();
    greeting_->setText(
        QString::fromStdString(greeting_for(t) + ", " + display_name(app_.store().settings())));
    date_->setText(QString::fromStdString(long_date(t)));
    clock_->setText(QString::fromStdString(clock_text(t)));
    next_->setText(next_line);
}

void Shell::set_status_text(const QString& text, bool error) {
    status_->setText(text);
    // setStyleSheet replaces the whole sheet, so background and padding must be repeated here and
    // kept equal to the constructor's.
    status_->setStyleSheet(
        QString("background:%1; color:%2; padding:6px;").arg(GLASS_LO, error ? RED : MUTED));
}

void Shell::build_page(const std::string& key) {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    if (key == "alarms") {
        page_alarms(lay);
    } else {
        lay->addWidget(plain_label(QString::fromStdString(key), page));
    }
    lay->addStretch(1);
    // setWidget takes ownership of page, which already has its layout by then. A pointer kept into
    // the old page would dangle.
    area_->setWidget(page); // deletes the previous page
}

void Shell::page_alarms(QVBoxLayout* into) {
    auto& alarms = app_.store().alarms();
    // Created without a parent: addWidget hands the label to the page that carries this layout.
    auto* title = plain_label(QString("Alarms  \u2022  %1").arg(alarms.size()), nullptr);
    title->setStyleSheet(QString("font-family:'%1'; font-size:18pt;").arg(FD));
    into->addWidget(title);
    if (alarms.empty())
        into->addWidget(plain_label("No alarms yet", nullptr));
    for (const auto& a : alarms) {
        // An alarm for which alarm_dt gives no time is still listed, with "--:--" in place of
        // clock and date.
        auto when = alarm_dt(a);
        QString line = QString::fromStdString(text_or(a, "title")) + "    " +
                       (when ? QString::fromStdString(clock_text(*when) + "  " + long_date(*when)) : "--:--");
        into->addWidget(plain_label(line, nullptr));
    }
}

} // namespace tw
