#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeySequence>
#include <QShortcut>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "tabkit/tab_info.h"

namespace kt730 {

// The window's keys: Open/Close anywhere in the window, and the query that reads what the current
// tab shows.
inline const QKeySequence kOpenCloseKey{Qt::CTRL | Qt::Key_O};
inline const QKeySequence kMainQueryKey{Qt::Key_F5};

inline constexpr char kOpenCloseButton[] = "Button1";

// A button's tooltip names the key that presses it, after what the button does.
inline void showKeyInToolTip(QAbstractButton& button, const QKeySequence& key) {
    const QString what = button.toolTip().isEmpty() ? button.text() : button.toolTip();
    button.setToolTip(QCoreApplication::translate("kt730::Keyboard", "%1 (%2)")
                          .arg(what, key.toString(QKeySequence::NativeText)));
}

// Presses a button as a click would, unless it cannot be pressed now.
inline void pressIfEnabled(QAbstractButton* button) {
    if (button != nullptr && button->isEnabled() && !button->isHidden()) button->click();
}

inline QAbstractButton* findButton(const QWidget& root, const char* name) {
    return root.findChild<QAbstractButton*>(QString::fromLatin1(name));
}

// A tab page and the button F5 presses while it is the current page.
struct MainQuery {
    const QWidget* page;
    QAbstractButton* button;
};

// The main query of `page` as its tab describes it. A name that matches no button on the page is
// a mistake in the tab's description, and the window is not built with a dead F5.
inline MainQuery mainQueryOf(const QWidget& page, const TabInfo& info) {
    QAbstractButton* button = findButton(page, info.mainQuery);
    if (button == nullptr) {
        throw std::logic_error(std::string("the page \"") + info.caption +
                               "\" has no button named " + info.mainQuery);
    }
    return {&page, button};
}

// Installs the window's keys on `window`, whose tab widget is `pages` with the main queries
// `mainQueries`, and names them in the tooltips of the buttons they press.
inline void addShortcuts(QWidget& window, QTabWidget& pages, std::vector<MainQuery> mainQueries) {
    if (QAbstractButton* openClose = findButton(window, kOpenCloseButton)) {
        showKeyInToolTip(*openClose, kOpenCloseKey);
        auto* key = new QShortcut(kOpenCloseKey, &window);
        QObject::connect(key, &QShortcut::activated, openClose,
                         [openClose] { pressIfEnabled(openClose); });
    }
    for (const MainQuery& query : mainQueries) showKeyInToolTip(*query.button, kMainQueryKey);
    auto* key = new QShortcut(kMainQueryKey, &window);
    QObject::connect(key, &QShortcut::activated, &pages,
                     [&pages, queries = std::move(mainQueries)] {
                         for (const MainQuery& query : queries) {
                             if (query.page == pages.currentWidget()) pressIfEnabled(query.button);
                         }
                     });
}

// Whether Tab stops at `w` on its own: a list's or a number box's text field goes with its list,
// and a tab widget hands the focus to its tab bar.
inline bool isTabStop(const QWidget* w) {
    if ((w->focusPolicy() & Qt::TabFocus) == 0 || qobject_cast<const QTabWidget*>(w)) return false;
    for (const QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up)) {
            return false;
        }
    }
    return true;
}

// Tab goes from the tab bar to what stands at its right end (the Module menu), into the current
// page, through its groups in the order each page gives, and on to the buffer fields below the
// tabs. The pages are made apart from the window and join its focus chain at its end; this moves
// each page's own chain, unchanged, right after the tab bar and its corner. The tab bar's scroll
// arrows take no focus: the arrow keys change tabs.
inline void tabFromTabBarIntoPages(QWidget& window, QTabWidget& pages) {
    for (QToolButton* arrow : pages.tabBar()->findChildren<QToolButton*>()) {
        arrow->setFocusPolicy(Qt::NoFocus);
    }
    QWidget* corner = pages.cornerWidget(Qt::TopRightCorner);
    if (corner != nullptr && (corner->focusPolicy() & Qt::TabFocus) == 0) {
        corner->setFocusPolicy(Qt::TabFocus);  // a menu the keyboard cannot reach is lost to it
    }
    std::vector<QWidget*> outside;
    std::vector<std::vector<QWidget*>> inPage(static_cast<size_t>(pages.count()));
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
        if (!isTabStop(w)) continue;
        bool placed = false;
        for (int i = 0; i < pages.count() && !placed; ++i) {
            if (pages.widget(i)->isAncestorOf(w)) {
                inPage[static_cast<size_t>(i)].push_back(w);
                placed = true;
            }
        }
        if (!placed) outside.push_back(w);
    }
    std::vector<QWidget*> order;
    for (QWidget* w : outside) {
        if (w == corner) continue;  // placed after the tab bar
        order.push_back(w);
        if (w != pages.tabBar()) continue;
        if (corner != nullptr && isTabStop(corner)) order.push_back(corner);
        for (const std::vector<QWidget*>& page : inPage)
            order.insert(order.end(), page.begin(), page.end());
    }
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace kt730
