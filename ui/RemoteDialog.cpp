// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RemoteDialog.h"

#include "control/Init.h"
#include "ui/Accessibility.h"
#include "ui/Remote.h"
#include "ui/RemoteChoice.h"
#include "ui/WindowStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Lets the user switch the remote socket on or off, pick its port and reach, and watch or
// disconnect its clients. Each showing reloads the fields from the live socket or, failing that,
// the saved choice; edits take effect only on OK. OK applies the choice to TRemote first and saves
// it only if that worked. The client list is rebuilt from the server whenever clients or control
// change, and ShowChoiceState then brings the enabled and visible states back in line with the
// fields.
constexpr int kClientWidth = 340;

// Returns the widget with its own type, so the constructor's initialisers can create and name it
// in one expression.
template <class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TRemoteDialog::TRemoteDialog(TRemote &remote, QWidget *parent)
    : QWidget(parent), remote_(remote),
      Listen(Named(new QCheckBox(tr("Listen for remote clients"), this), "Listen")),
      PortLabel(Named(new QLabel(tr("Port"), this), "PortLabel")),
      Port(Named(new QSpinBox(this), "Port")),
      Loopback(Named(new QRadioButton(tr("This computer only"), this), "Loopback")),
      Network(Named(new QRadioButton(tr("The network"), this), "Network")),
      Scope(new QButtonGroup(this)),
      Warning(Named(new QLabel(tr("Anyone who can reach this port over the network "
                                  "can drive the supply."),
                               this),
                    "Warning")),
      ClientsLabel(Named(new QLabel(tr("Connected clients"), this), "ClientsLabel")),
      Clients(Named(new QListWidget(this), "Clients")),
      Disconnect(Named(new QPushButton(tr("Disconnect"), this), "Disconnect")),
      Failure(Named(new QLabel(this), "Failure")),
      Ok(Named(new QPushButton(tr("OK"), this), "Button1")),
      Cancel(Named(new QPushButton(tr("Cancel"), this), "Button2"))
{
    setObjectName(QStringLiteral("RemoteDialog"));
    setWindowTitle(tr("Remote control"));

    Port->setRange(1, 65535);
    Port->setValue(RemoteChoice::kDefaultPort);
    // The group makes the two scopes exclusive, so one of them stays checked and reading Network
    // alone tells the scope.
    Scope->addButton(Loopback);
    Scope->addButton(Network);
    Loopback->setChecked(true);
    Warning->setWordWrap(true);
    Failure->setWordWrap(true);
    Failure->hide();
    Clients->setFixedHeight(80);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Listen);
    auto *port = new QHBoxLayout;
    port->addWidget(PortLabel);
    port->addWidget(Port);
    port->addStretch();
    layout->addLayout(port);
    layout->addWidget(Loopback);
    layout->addWidget(Network);
    layout->addWidget(Warning);
    layout->addWidget(ClientsLabel);
    layout->addWidget(Clients);
    auto *disconnect = new QHBoxLayout;
    disconnect->addStretch();
    disconnect->addWidget(Disconnect);
    layout->addLayout(disconnect);
    layout->addWidget(Failure);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    // Room for the warning and a failure, shown or not, so the window keeps its size.
    Warning->setMinimumHeight(Warning->heightForWidth(kClientWidth - 24));
    Failure->setMinimumHeight(2 * Failure->fontMetrics().lineSpacing());
    MakeFixedWindow(this, kClientWidth, layout->sizeHint().height(), true);
    CentreOnDesktop(this);

    ReportAsDialog(this);
    PortLabel->setBuddy(Port);
    Describe(Listen, tr("Listen for remote clients"),
             tr("Lets scripts drive the supply through a TCP socket"));
    Describe(Port, tr("Port"), tr("The TCP port remote clients connect to"));
    // The field inside the spin box is what a screen reader lands on.
    if (auto *field = Port->findChild<QLineEdit *>())
        Describe(field, tr("Port"), tr("The TCP port remote clients connect to"));
    Describe(Clients, tr("Connected clients"));
    Describe(Disconnect, tr("Disconnect"), tr("Disconnects the client chosen in the list"));

    // toggled also fires when FormShow sets the box from code, not just on a user's click.
    connect(Listen, &QCheckBox::toggled, this,
            [this] { RunHandler([this] { ShowChoiceState(); }); });
    // Watching Network is enough: choosing Loopback unchecks it, which fires the same signal.
    connect(Network, &QRadioButton::toggled, this,
            [this] { RunHandler([this] { ShowChoiceState(); }); });
    // The row becomes -1 when the list is cleared, so Disconnect is disabled then too.
    connect(Clients, &QListWidget::currentRowChanged, this,
            [this] { RunHandler([this] { ShowChoiceState(); }); });
    connect(&remote_.Server(), &remote::RemoteServer::ClientsChanged, this,
            [this] { RunHandler([this] { ListClients(); }); });
    // Control can pass between clients without anyone connecting or leaving, and the "(in
    // control)" mark must follow.
    connect(&remote_.Dispatcher(), &remote::RemoteDispatcher::ControllerChanged, this,
            [this] { RunHandler([this] { ListClients(); }); });
    connect(Disconnect, &QPushButton::clicked, this,
            [this] { RunHandler([this] { DisconnectClick(); }); });
    connect(Ok, &QPushButton::clicked, this, [this] { RunHandler([this] { OkClick(); }); });
    connect(Cancel, &QPushButton::clicked, this, [this] { RunHandler([this] { close(); }); });
}

// A spontaneous show comes from the window system, for example on restoring a minimised window.
// Reloading then would throw away edits not yet confirmed, so only a show from the program reloads
// the fields.
void TRemoteDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

void TRemoteDialog::FormShow()
{
    // What is in effect: the socket as it listens now, else the choice remembered.
    const RemoteChoice saved = LoadRemoteChoice();
    Listen->setChecked(remote_.Listening());
    // The live socket wins over the file: if it listens on port 6000 while 5025 is saved, 6000 is
    // shown. A start with other settings than the saved ones is thus shown as it is.
    Port->setValue(remote_.Listening() ? remote_.ListenPort() : saved.port);
    // A live address other than loopback counts as the network, even if it is a single interface's
    // address.
    const bool network =
        remote_.Listening() ? !remote_.ListenAddress().isLoopback() : saved.network;
    (network ? Network : Loopback)->setChecked(true);
    // A start that could not listen says so here.
    Failure->setText(QString::fromStdString(remote_.Failure()));
    Failure->setVisible(!remote_.Failure().empty());
    ListClients();
    ShowChoiceState();
}

// Derives every state from the widgets themselves, so it may be called at any time and in any
// order. Port and scope are greyed while Listen is off but keep their values.
void TRemoteDialog::ShowChoiceState()
{
    const bool listen = Listen->isChecked();
    Port->setEnabled(listen);
    PortLabel->setEnabled(listen);
    Loopback->setEnabled(listen);
    Network->setEnabled(listen);
    Warning->setVisible(listen && Network->isChecked());
    // Independent of the Listen box: clients stay connected until OK is pressed, so they can still
    // be disconnected one by one.
    Disconnect->setEnabled(Clients->currentItem() != nullptr);
}

// Rebuilds the whole list, which drops the selection; Disconnect stays disabled until a row is
// chosen again. It also runs while the dialog is hidden, since the signals stay connected.
void TRemoteDialog::ListClients()
{
    const auto controller = remote_.Dispatcher().Controller();
    Clients->clear();
    for (const remote::RemoteServer::Client &client : remote_.Server().Clients()) {
        QString text = QString::fromStdString(client.peer);
        if (controller && *controller == client.id)
            text += tr(" (in control)");
        auto *item = new QListWidgetItem(text, Clients);
        // The id travels with the row, so a disconnect reaches the right client whatever its text
        // or position.
        item->setData(Qt::UserRole, client.id);
    }
    ShowChoiceState();
}

// The row is not removed here: the list follows the server through ClientsChanged. With no row
// chosen nothing happens.
void TRemoteDialog::DisconnectClick()
{
    if (QListWidgetItem *item = Clients->currentItem())
        remote_.Server().Disconnect(item->data(Qt::UserRole).toInt());
}

RemoteChoice TRemoteDialog::ChosenChoice() const
{
    RemoteChoice choice;
    choice.enabled = Listen->isChecked();
    // The spin box's range of 1 to 65535 makes this cast lossless.
    choice.port = static_cast<quint16>(Port->value());
    choice.network = Network->isChecked();
    return choice;
}

// Pressing OK with address and port unchanged leaves a listening socket and its clients alone,
// because Listen returns early.
void TRemoteDialog::OkClick()
{
    const RemoteChoice choice = ChosenChoice();
    if (choice.enabled) {
        if (!remote_.Listen(choice.Address(), choice.port)) {
            // The dialog stays, saying why, and nothing is remembered.
            Failure->setText(QString::fromStdString(remote_.Failure()));
            Failure->show();
            return;
        }
    } else {
        // Also clears an earlier failure text, so the next showing starts without it.
        remote_.Close();
    }
    // Saved when switched off as well, so the port and scope come back the next time the dialog is
    // shown.
    SaveRemoteChoice(choice);
    close();
}

// OK, Cancel and the title bar's button all pass through here, so Closed is emitted for each. It
// goes out before the window hides, so the main window is enabled again by the time the focus can
// return to it. A plain hide() does not emit it.
void TRemoteDialog::closeEvent(QCloseEvent *event)
{
    emit Closed();
    event->accept();
}
