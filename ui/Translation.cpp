// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace {

// Where the build puts the panel's .qm files: embedded, so that no install path is needed.
const char kTranslations[] = ":/i18n";

} // namespace

int Translation::installed_ = 0;

Translation::Translation(const QLocale &locale)
{
    // uiLanguages() of the C locale can still list what LANGUAGE names; C means no translation.
    if (locale.language() == QLocale::C)
        return;
    own_ = panel_.load(locale, QStringLiteral("psupanel"), QStringLiteral("_"),
                       QString::fromLatin1(kTranslations));
    if (!own_)
        return;
    QCoreApplication::installTranslator(&panel_);
    ++installed_;
    qtOwn_ = qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (qtOwn_)
        QCoreApplication::installTranslator(&qt_);
}

Translation::~Translation()
{
    if (qtOwn_)
        QCoreApplication::removeTranslator(&qt_);
    if (own_) {
        QCoreApplication::removeTranslator(&panel_);
        --installed_;
    }
}
