// SPDX-License-Identifier: MIT
#include "startup/scale_settings.h"

#include "assets/picture_table.h"
#include "startup/quoted_text.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <cstdio>
#include <optional>
#include <string>

// Qt takes these as they are, so each value is read here as Qt reads it and judged by the ratio
// it would give (docs/design/startup.md).

namespace tamrivo {

namespace {

bool IsRatio(QStringView text)
{
    bool isNumber = false;
    const double ratio = text.toDouble(&isNumber);
    // Not a number fails both comparisons.
    return isNumber && ratio >= SmallestScreenRatio && ratio <= LargestScreenRatio;
}

bool IsScale(QByteArrayView value) { return IsRatio(QString::fromLocal8Bit(value)); }

// "1.5;2", one scale per screen in order, or "HDMI-1=1.5;DP-2=2" by name. Qt skips a part it
// cannot read, which would hand the next scale to the wrong screen, so one bad part spoils all.
bool AreScreenScales(QByteArrayView value)
{
    const QString list = QString::fromLocal8Bit(value);
    for (const QStringView part : QStringView(list).split(u';')) {
        if (part.isEmpty()) continue;
        if (!IsRatio(part.sliced(part.lastIndexOf(u'=') + 1))) return false;
    }
    return true;
}

// Qt's standard resolution, at which the ratio is 1.
constexpr int StandardDpi = 96;
// A quarter of it at the least: below that the menus' 9-point text is under 3 pixels high.
constexpr int SmallestDpi = StandardDpi / 4;
constexpr int LargestDpi = static_cast<int>(StandardDpi * LargestScreenRatio);

// A whole number in any base C knows ("0x60", "0140"), as qEnvironmentVariableIntValue reads it.
// It sets the fonts' resolution, and above the standard one the screen's ratio with it.
bool IsFontDpi(QByteArrayView value)
{
    bool isNumber = false;
    const int dpi = value.toInt(&isNumber, 0);
    return isNumber && dpi >= SmallestDpi && dpi <= LargestDpi;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

struct ScaleVariable {
    const char* name;
    bool (*usable)(QByteArrayView);
    std::string wanted;
};

const std::array<ScaleVariable, 3>& ScaleVariables()
{
    static const std::string ratios = Number(SmallestScreenRatio) + " to " + Number(LargestScreenRatio);
    static const std::array<ScaleVariable, 3> variables{{
        {"QT_SCALE_FACTOR", IsScale, "a scale from " + ratios},
        {"QT_SCREEN_SCALE_FACTORS", AreScreenScales, "a list of scales from " + ratios + " (\"2;1.5\" or \"HDMI-1=2;DP-2=1.5\")"},
        {"QT_FONT_DPI", IsFontDpi,
         "a whole number of dots per inch from " + std::to_string(SmallestDpi) + " to " + std::to_string(LargestDpi)},
    }};
    return variables;
}

// The ratio a usable value of `name` gives, the largest of its screens' for a list. A resolution
// below the standard one makes the fonts smaller, not the screen's ratio.
double RatioOf(const char* name, const QByteArray& value)
{
    if (value.isEmpty()) return 1;
    const QString text = QString::fromLocal8Bit(value);
    if (qstrcmp(name, "QT_SCALE_FACTOR") == 0) return text.toDouble();
    if (qstrcmp(name, "QT_FONT_DPI") == 0) return qMax(1.0, value.toInt(nullptr, 0) / double(StandardDpi));
    double largest = 1;
    for (const QStringView part : QStringView(text).split(u';')) {
        if (!part.isEmpty()) largest = qMax(largest, part.sliced(part.lastIndexOf(u'=') + 1).toDouble());
    }
    return largest;
}

// Qt multiplies the ratios of the three, so each may be usable and their product not.
void DropSettingsBeyondTheLargestRatio()
{
    double product = 1;
    std::string names;
    for (const ScaleVariable& variable : ScaleVariables()) {
        const QByteArray value = qgetenv(variable.name);
        if (value.isEmpty()) continue;
        product *= RatioOf(variable.name, value);
        names += std::string(names.empty() ? "" : " and ") + variable.name + "=" +
                 Quoted(std::string_view(value.constData(), static_cast<std::size_t>(value.size())));
    }
    if (product <= LargestScreenRatio) return;
    const std::string line = "tamrivo: ignoring " + names + ", which together scale by " + Number(product) +
                             ", more than " + Number(LargestScreenRatio) + "\n";
    std::fputs(line.c_str(), stderr);
    for (const ScaleVariable& variable : ScaleVariables()) qunsetenv(variable.name);
}

}  // namespace

bool IsUsableScaleSetting(const char* name, QByteArrayView value)
{
    for (const ScaleVariable& variable : ScaleVariables()) {
        if (qstrcmp(name, variable.name) == 0) return value.isEmpty() || variable.usable(value);
    }
    return true;
}

void DropUnusableScaleSettings()
{
    for (const ScaleVariable& variable : ScaleVariables()) {
        const QByteArray value = qgetenv(variable.name);
        if (IsUsableScaleSetting(variable.name, value)) continue;
        const std::string line = std::string("tamrivo: ignoring ") + variable.name + "=" +
                                 Quoted(std::string_view(value.constData(), static_cast<std::size_t>(value.size()))) +
                                 ", which is not " + variable.wanted + "\n";
        std::fputs(line.c_str(), stderr);
        qunsetenv(variable.name);
    }
    DropSettingsBeyondTheLargestRatio();
}

std::optional<double> RatioBeyondReach()
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->devicePixelRatio() > LargestScreenRatio) return screen->devicePixelRatio();
    }
    return std::nullopt;
}

}  // namespace tamrivo
