#pragma once

#include <QApplication>
#include <QFrame>
#include <QLayout>
#include <QRect>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSize>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace kt730 {

// Room kept around the window for the window manager's title bar and borders, which are not known
// before the window is first shown.
inline constexpr QSize kWindowDecorationAllowance{16, 48};

// The suffixes of the object names of the scroll area that fills a tab page and of the widget that
// carries the page's controls inside it ("TabSheet1Scroll", "TabSheet1Content").
inline constexpr char kPageScrollSuffix[] = "Scroll";
inline constexpr char kPageContentSuffix[] = "Content";

// The scroll area of a tab page. While the page fits, its controls share the room as the page's
// layout decides; once the page needs scrolling in a direction anyway, the controls get their
// preferred size in that direction rather than their least (a value field squeezed to two digits
// helps nobody when the page scrolls).
//
// A page is measured only while it is shown: the pages behind the current one are laid out when
// they are first opened, not when the window starts. For the same reason the area asks no more
// room of the window than a scroll area's least; the window's size comes from its design and the
// screen, never from its pages' contents.
class PageScrollArea : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override { return minimumSizeHint(); }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        preferSizeWhereScrolling();
        QScrollArea::resizeEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        preferSizeWhereScrolling();
        QScrollArea::showEvent(event);
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) preferSizeWhereScrolling();
        return QScrollArea::event(event);
    }

  private:
    void preferSizeWhereScrolling() {
        QWidget* content = widget();
        if (content == nullptr || !isVisible()) return;
        const QSize room = maximumViewportSize();
        const QSize least = content->minimumSizeHint();
        const QSize preferred = content->sizeHint();
        content->setMinimumSize(least.width() > room.width() ? preferred.width() : 0,
                                least.height() > room.height() ? preferred.height() : 0);
    }
};

// Moves a tab page's controls into a scroll area that fills the page. A page needs no more room
// than the scroll area's own, so the window can shrink to a small screen or a large scale, and a
// page that does not fit scrolls instead of cutting controls off. The page keeps its object name
// and stays the ancestor of every control; the controls keep their tab order (they never leave
// the window while they move). The scroll area takes no focus of its own, and a control that gets
// the focus (by Tab, a shortcut or a click) is scrolled into view.
inline void scrollPageContent(QWidget& page) {
    QLayout* controls = page.layout();
    if (controls == nullptr) return;
    auto* area = new PageScrollArea(&page);
    area->setObjectName(page.objectName() + kPageScrollSuffix);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(page.objectName() + kPageContentSuffix);
    area->setWidget(content);
    // The page's own background shows through, as it did without the scroll area.
    content->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    content->setLayout(controls);  // takes the layout, and its controls with it, off the page
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        if (now != nullptr && area->widget()->isAncestorOf(now)) area->ensureWidgetVisible(now);
    });
    auto* fill = new QVBoxLayout(&page);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(area);
}

inline void scrollEachPage(QTabWidget& pages) {
    for (int i = 0; i < pages.count(); ++i) scrollPageContent(*pages.widget(i));
}

// The window's size at start: the size it was designed for where the screen's available area has
// room for it and the decorations, else as much as there is. A window that had to shrink starts at
// the available area's top left corner, so none of it lies off the screen.
inline void fitToScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    const QRect room = screen->availableGeometry();
    const QSize fitted = window.size().boundedTo(room.size() - kWindowDecorationAllowance);
    if (fitted == window.size()) return;
    window.resize(fitted);
    window.move(room.topLeft());
}

}  // namespace kt730
