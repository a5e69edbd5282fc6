// A rounded glass panel; callers put their widgets into body, and the card grows
// and shrinks with that content.
#pragma once

#include "look/palette.h"

#include <QWidget>
#include <string>

namespace tw {

class Card : public QWidget {
    Q_OBJECT
public:
    // radius, padx and pady are scaled through S.
    explicit Card(QWidget* parent = nullptr, std::string page_bg = BG, std::string fill = GLASS,
                  std::string border = BORDER, int radius = 20, int padx = 18, int pady = 16);

    QWidget* body;
    std::string page_bg, fill, border;
    int radius, padx, pady;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace tw
