#pragma once

#include <QSettings>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "log/remembered_settings.h"

namespace kt730 {

// What the tool remembers between runs, in Qt's settings in the user's configuration folder
// (~/.config/kt730-config/kt730-config.ini). A file that cannot be read gives no values and one
// that cannot be written keeps none; the tool goes on as at a first start, without a message.
class QtSettingsStore : public sessionlog::SettingsStore {
  public:
    QtSettingsStore()
        : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kt730-config"),
                    QStringLiteral("kt730-config")) {}

    std::optional<std::string> read(std::string_view key) const override {
        const QVariant value = settings_.value(qKey(key));
        if (!value.isValid()) return std::nullopt;
        return value.toString().toStdString();
    }
    void write(std::string_view key, std::string_view value) override {
        settings_.setValue(qKey(key),
                           QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
        settings_.sync();  // now, so that a later crash does not lose it
    }

  private:
    static QString qKey(std::string_view key) {
        return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    }
    QSettings settings_;
};

}  // namespace kt730
