// A rounded glass panel; callers put their widgets into body, and the card grows
// and shrinks with that content.
#pragma once

#include <QWidget>
#include <string>

namespace tw {

class Card : public QWidget {
    Q_OBJECT
public:
    // radius, padx and pady are scaled through S.
    explicit Card(QWidget* parent = nullptr, std::string page_bg = "#0e1418", std::string fill = "#152128",
                  std::string border = "#22343d", int radius = 20, int padx = 18, int pady = 16);

    QWidget* body;
    std::string page_bg, fill, border;
    int radius, padx, pady;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace tw
