// A stand-in for the application configuration, which this system never
// creates: settings as "name=value" lines, names matched without regard to
// case.
#pragma once

#include "navigation/NavigatorShortCuts.h"

#include <QStringList>

class TTestConfiguration : public TAppConfiguration {
public:
    explicit TTestConfiguration(QStringList lines) : lines_(std::move(lines)) {}

    QStringList SettingNames() const override
    {
        QStringList names;
        for (const QString& line : lines_)
            names << line.section(QLatin1Char('='), 0, 0);
        return names;
    }
    std::optional<QString> SettingText(const QString& name) const override
    {
        for (const QString& line : lines_)
            if (line.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
                return line.section(QLatin1Char('='), 1);
        return std::nullopt;
    }

private:
    QStringList lines_;
};
