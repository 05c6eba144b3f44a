#pragma once

namespace kt730 {

// How a tab page presents itself in the window. Each tab class says it once, as
// `static constexpr TabInfo kTabInfo{...}`; the window takes the page's caption from it and
// points F5 on that page at the named button.
struct TabInfo {
    // The page's caption on its tab, in English; the window shows it translated (context
    // "kt730::TabInfo", marked with QT_TRANSLATE_NOOP where a tab names it).
    const char* caption;
    const char* mainQuery;  // object name of the button that reads what the page shows
};

}  // namespace kt730
