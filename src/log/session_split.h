#pragma once

#include <QGroupBox>
#include <QList>
#include <QResizeEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <utility>

namespace kt730 {

// The window's tabs (with the buffers under them) above the session log pane: the two share the
// height through a handle the engineer drags. The pane starts hidden; shown, it comes back at the
// height it last had (remembered between runs like the window's size). While it shows, the tabs
// keep a least height, so that a page still shows a group whole however far the handle is
// dragged; only a window too low for that and the pane's own least height gives them less.
class SessionSplit : public QSplitter {
  public:
    // `upper` (which holds `tabs`) and `pane` become the splitter's two parts; `tabsLeast` gives
    // the height `tabs` keeps while the pane is shown. It is asked only then: measuring the pages
    // lays out their texts, which a window that starts with the pane hidden need not do at start.
    SessionSplit(QWidget* upper, QWidget* pane, QWidget* tabs, std::function<int()> tabsLeast,
                 QWidget* parent = nullptr)
        : QSplitter(Qt::Vertical, parent),
          upper_(upper),
          pane_(pane),
          tabs_(tabs),
          tabsLeast_(std::move(tabsLeast)) {
        setObjectName(QStringLiteral("sessionSplit"));
        setChildrenCollapsible(false);
        addWidget(upper_);
        addWidget(pane_);
        setStretchFactor(0, 1);
        setStretchFactor(1, 0);
        connect(this, &QSplitter::splitterMoved, this, [this] {
            if (pane_->isVisible()) paneHeight_ = pane_->height();
        });
    }

    // The pane's height when it was last shown; 0 before it has been.
    int paneHeight() const { return pane_->isVisible() ? pane_->height() : paneHeight_; }
    // The height the pane takes when next shown (a value remembered from an earlier run).
    void setPaneHeight(int height) {
        if (height > 0) paneHeight_ = height;
    }

    void showPane(bool on) {
        if (!on) {
            if (pane_->isVisible()) paneHeight_ = pane_->height();
            pane_->hide();
            tabs_->setMinimumHeight(0);
            return;
        }
        pane_->show();
        keepTabsRoom();
        const int total = height() - handleWidth();
        const int least = pane_->minimumSizeHint().height();
        const int upperLeast = upper_->minimumSizeHint().height();
        const int wanted = paneHeight_ > 0 ? paneHeight_ : pane_->sizeHint().height();
        const int pane = std::max(least, std::min(wanted, total - upperLeast));
        setSizes(QList<int>{total - pane, pane});
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        if (pane_->isVisible()) keepTabsRoom();
        QSplitter::resizeEvent(event);
    }

  private:
    // The tabs' least height while the pane shows: what they are given, as far as the splitter's
    // height leaves room beside the pane's least height and the rest of the upper part.
    void keepTabsRoom() {
        tabs_->setMinimumHeight(0);
        const int rest = upper_->minimumSizeHint().height() - tabs_->minimumSizeHint().height();
        const int room = height() - handleWidth() - pane_->minimumSizeHint().height() - rest;
        tabs_->setMinimumHeight(std::max(0, std::min(tabsLeast_(), room)));
    }

    QWidget* upper_;
    QWidget* pane_;
    QWidget* tabs_;
    std::function<int()> tabsLeast_;
    int paneHeight_ = 0;
};

// The least height of `tabs` that shows one group of a page whole: the tab bar, the page's frame
// and margins, and the tallest of the groups that open the pages.
inline int tabsLeastHeight(const QTabWidget& tabs) {
    int group = 0;
    for (int i = 0; i < tabs.count(); ++i) {
        if (const auto* first = tabs.widget(i)->findChild<QGroupBox*>()) {
            group = std::max(group, first->minimumSizeHint().height());
        }
    }
    const QStyle* style = tabs.style();
    const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                      style->pixelMetric(QStyle::PM_LayoutTopMargin) +
                      style->pixelMetric(QStyle::PM_LayoutBottomMargin);
    return tabs.tabBar()->sizeHint().height() + frame + group;
}

}  // namespace kt730
