#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace kt730 {

// The folders where the program's own translations (kt730-config_<language>.qm) are looked for:
// "translations" beside the program (a build tree), then the installed data folder.
inline QStringList programTranslationFolders() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {QDir(programFolder).filePath(QStringLiteral("translations")),
            QDir::cleanPath(programFolder + QStringLiteral("/../share/kt730-config/translations"))};
}

// Installs the translations for `locale` (the system's language at start): Qt's own (the
// qt6-translations-l10n package), so that the standard dialogs and buttons speak it, and the
// program's where one is there for it. A language without a translation stays English. Returns
// the files it installed. The texts the program sends to the module are never translated.
inline QStringList installTranslations(QCoreApplication& app, const QLocale& locale) {
    QStringList installed;
    const auto install = [&](const QString& name, const QString& folder) {
        auto* translator = new QTranslator(&app);
        if (translator->load(locale, name, QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            installed << translator->filePath();
        } else {
            delete translator;
        }
    };
    // "qt_<language>" gathers the catalogues of Qt's modules (qtbase and the others).
    install(QStringLiteral("qt"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    for (const QString& folder : programTranslationFolders()) {
        const int before = static_cast<int>(installed.size());
        install(QStringLiteral("kt730-config"), folder);
        if (installed.size() > before) break;  // the first folder that has it
    }
    return installed;
}

}  // namespace kt730
