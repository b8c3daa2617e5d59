// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pair of arrow buttons with a position of its own: a press that moves the position within
// the range is reported as a click with its arrow; a press at either end is not reported.

#include <QWidget>

class QToolButton;

class TUpDown : public QWidget
{
    Q_OBJECT
public:
    explicit TUpDown(QWidget *parent = nullptr);

    // What assistive technology calls the two arrows.
    void SetArrowNames(const QString &up, const QString &down);
    void SetRange(int minimum, int maximum);
    void SetPosition(int position); // clamped to the range
    int Position() const { return position_; }
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }

    QToolButton *UpButton() const { return up_; }
    QToolButton *DownButton() const { return down_; }

    // What a press of an arrow does.
    void Press(bool up);

signals:
    void Clicked(bool up);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *up_;
    QToolButton *down_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
};
