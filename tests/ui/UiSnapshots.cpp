// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every window of the program into PNG files for the documentation:
// ui_snapshots <directory>. Runs offscreen unless a platform is chosen.

#include "control/Init.h"
#include "ui/ProjectWindows.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>
#include <utility>

namespace {

// Shows a window, grabs its pixels and writes them as a PNG in the chosen directory. main() builds
// one TProjectWindows, brings a window into the wanted state through its setters and passes it
// here, so each image shows what the calls before it left behind. The results are gathered into
// one flag that becomes the exit code, so a failed write does not stop the later images.
bool Save(QWidget &window, const QDir &dir, const char *file)
{
    window.show();
    // A window not exposed in time is only reported: the grab still goes ahead, and the result
    // depends on the write alone.
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "%s was not exposed\n", file);
    QCoreApplication::processEvents();
    const bool ok = window.grab().save(dir.filePath(QString::fromLatin1(file)));
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", file);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // QApplication picks its platform when constructed, so this must come first. A value the
    // caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("psupanel"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_snapshots <directory>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return 1;

    TProjectWindows windows;
    bool ok = Save(windows.Form1, dir, "main-unlinked.png");
    // Save() stands left of &&, so it runs even after an earlier failure; the other way round, the
    // first failure would skip every later image.
    ok = Save(windows.Form3, dir, "config-rs232.png") && ok;
    windows.Form3.hide();
    ok = Save(windows.save, dir, "save.png") && ok;
    windows.save.hide();
    ok = Save(windows.recall, dir, "recall.png") && ok;
    windows.recall.hide();
    ok = Save(windows.Form2, dir, "about.png") && ok;
    windows.Form2.hide();
    // The progress window part-way through a link.
    windows.SetProgressPosition(30);
    windows.SetProgressLabel("Remaining 42 seconds!");
    ok = Save(windows.Querying, dir, "querying.png") && ok;
    windows.Querying.hide();
    ok = Save(windows.Messages, dir, "messages.png") && ok;
    windows.Messages.hide();

    // The front panel as a link and a poll leave it, output on.
    TForm1 &panel = windows.Form1;
    // Form1 was never hidden and is grabbed a second time, so main-unlinked.png has to be taken
    // before these setters run.
    panel.SetMainEnabled(true);
    panel.SetPanel1Enabled(true);
    panel.SetLinkButtonEnabled(true);
    panel.SetLinkImage(LinkIcon::Linked);
    panel.SetStatusText(StatusPanel::Panel1, "");
    panel.SetOutputCaption("ON");
    const std::pair<Field, const char *> values[] = {
        {Field::Edit1, "12.003"}, {Field::Edit2, "0.512"},  {Field::Edit3, "30.000"},
        {Field::Edit4, "3.000"},  {Field::Edit5, "12.000"}, {Field::Edit6, "1.000"},
        {Field::Edit7, "30.000"}, {Field::Edit8, "3.200"}};
    for (const auto &[field, text] : values)
        panel.SetFieldText(field, text);
    ok = Save(panel, dir, "main-linked.png") && ok;
    return ok ? 0 : 1;
}
