/*
 * Builds the fixed-size progress dialog: a bar, a label and, only when a cancel action is given, a
 * button that runs it. Esc and the window close run the same action through reject.
 * releaseContainer undoes the disabling of the window that the dialog was shown for.
 */
#include "ProgressWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace marubo::controls {

ProgressWindow::ProgressWindow(const QString& caption, const QString& label,
                               std::function<void()> cancel)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowStaysOnTopHint),
      cancel_(std::move(cancel)) {
    setWindowTitle(caption);
    // Fixed pixel layout: the bar on top, the label under it, and the button below.
    setFixedSize(200, 110);
    bar_ = new QProgressBar(this);
    bar_->setGeometry(11, 10, 170, 16);
    bar_->setTextVisible(false);
    label_ = new QLabel(label, this);
    label_->setGeometry(46, 30, 100, 15);
    label_->setAlignment(Qt::AlignCenter);
    if (cancel_) {
        cancelButton_ = new QPushButton(QStringLiteral("キャンセル"), this);
        cancelButton_->setGeometry(46, 48, 100, 25);
        connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel_(); });
    }
    // Centred on the primary screen; with no screen it keeps its default place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void ProgressWindow::reject() {
    // Not QDialog's: that would hide the window while the work goes on.
    if (cancel_)
        cancel_();
}

void releaseContainer(QWidget* container) {
    if (!container)
        return;
    container->setEnabled(true);
    // A hidden container stays hidden; raising and activating apply only to a visible one.
    if (container->isVisible()) {
        container->raise();
        container->activateWindow();
    }
}

} // namespace marubo::controls
