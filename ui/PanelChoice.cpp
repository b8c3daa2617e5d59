// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PanelChoice.h"

#include "ui/SettingsFile.h"

#include <QFile>
#include <QSettings>
#include <QStringDecoder>

namespace {

// Remembers the port and the model in one group of the shared settings file. Both save functions
// go through Save, which stamps the version each time; LoadPanelChoice accepts the group only if
// the version matches and each stored value is one the panel knows. Loading is all or nothing: one
// bad value discards the other too.
constexpr const char *kGroup = "panel";
// Raised when a key's meaning changes: an older or newer file is then left alone.
constexpr const char *kVersion = "1";

const QString kVersionKey = QStringLiteral("version");
const QString kPortKey = QStringLiteral("port");
const QString kModelKey = QStringLiteral("model");

// Text a person or QSettings wrote: UTF-8 without control characters but line ends and tabs.
bool IsText(const QByteArray &bytes)
{
    for (const char c : bytes) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character below 0x20; the cast keeps it at 195.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\n' && u != '\r' && u != '\t')
            return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Writes one key and leaves the other alone if the version matches. A missing version reads as an
// empty string, which differs from "1", so the group is cleared then as well; inside a group,
// remove with an empty key removes that group's keys only.
void Save(const QString &key, const QVariant &value)
{
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    // Another version's keys may not mean what ours do.
    if (settings.value(kVersionKey).toString() != QLatin1String(kVersion))
        settings.remove(QString());
    settings.setValue(kVersionKey, QLatin1String(kVersion));
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
}

} // namespace

PanelChoice LoadPanelChoice(const QStringList &portNames, QString &problem)
{
    // Emptied first, so that the early returns for a missing file or group report no problem.
    problem.clear();
    const QString path = SettingsFilePath();
    QFile file(path);
    if (!file.exists())
        return {};
    // Returns a fresh PanelChoice, not the one being filled: with a listed port but model "4", the
    // port is dropped as well.
    const auto ignored = [&](const QString &why) {
        problem = QStringLiteral("the remembered port and model are ignored: %1 %2").arg(path, why);
        return PanelChoice{};
    };
    if (!file.open(QIODevice::ReadOnly))
        return ignored(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    // The file is read directly first, so that a read error, an empty file and non-text content
    // can each be told apart before the values are used.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return ignored(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    file.close();
    if (bytes.trimmed().isEmpty())
        return ignored(QStringLiteral("is empty"));
    QSettings settings(path, QSettings::IniFormat);
    if (!IsText(bytes) || settings.status() != QSettings::NoError)
        return ignored(QStringLiteral("is not a settings file"));

    // Other settings share the file, so a missing group only means that nothing was saved yet.
    if (!settings.childGroups().contains(QLatin1String(kGroup)))
        return {};
    settings.beginGroup(QLatin1String(kGroup));
    const QString version = settings.value(kVersionKey).toString();
    if (version != QLatin1String(kVersion))
        return ignored(QStringLiteral("is of version %1, not %2")
                           .arg(version.isEmpty() ? QStringLiteral("(none)") : Quoted(version),
                                QLatin1String(kVersion)));
    // Only as written: QVariant would read "2.0" or " 2" as 2.
    PanelChoice choice;
    if (settings.contains(kPortKey)) {
        choice.port = settings.value(kPortKey).toString();
        if (!portNames.contains(choice.port))
            return ignored(QStringLiteral("names the port %1, which the port dialog does not list")
                               .arg(Quoted(choice.port)));
    }
    if (settings.contains(kModelKey)) {
        const QString model = settings.value(kModelKey).toString();
        if (model != QLatin1String("1") && model != QLatin1String("2") &&
            model != QLatin1String("3"))
            return ignored(QStringLiteral("names the model %1, not 1, 2 or 3").arg(Quoted(model)));
        // The text is exactly "1", "2" or "3" here, so the conversion cannot fail.
        choice.model = model.toInt();
    }
    return choice;
}

void SavePanelPort(const QString &port)
{
    Save(kPortKey, port);
}

void SavePanelModel(int model)
{
    Save(kModelKey, model);
}
