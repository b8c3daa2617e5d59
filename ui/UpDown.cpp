// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/UpDown.h"

#include <QToolButton>

#include <algorithm>

namespace {

QToolButton *MakeArrow(QWidget *parent, Qt::ArrowType arrow, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    // Reached by Tab, not taken by a click: clicking an arrow leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    // Held down, the arrow repeats like any spinner.
    button->setAutoRepeat(true);
    return button;
}

} // namespace

TUpDown::TUpDown(QWidget *parent)
    : QWidget(parent), up_(MakeArrow(this, Qt::UpArrow, "Up")),
      down_(MakeArrow(this, Qt::DownArrow, "Down"))
{
    resize(17, 25);
    // pressed fires on the press itself and again on each auto-repeat step.
    connect(up_, &QToolButton::pressed, this, [this] { Press(true); });
    connect(down_, &QToolButton::pressed, this, [this] { Press(false); });
}

void TUpDown::SetArrowNames(const QString &up, const QString &down)
{
    up_->setAccessibleName(up);
    down_->setAccessibleName(down);
}

void TUpDown::SetRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, minimum_, maximum_);
}

void TUpDown::SetPosition(int position)
{
    position_ = std::clamp(position, minimum_, maximum_);
}

void TUpDown::Press(bool up)
{
    const int next = up ? position_ + 1 : position_ - 1;
    if (next < minimum_ || next > maximum_)
        return;
    position_ = next;
    emit Clicked(up);
}

void TUpDown::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}
