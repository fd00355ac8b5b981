#pragma once

#include <QString>
#include <exception>
#include <utility>

namespace marubo {

// The silent abort: ends the current action without a message box of its own.
// Event handlers that refuse a change (before-insert, before-delete) throw it,
// and the outermost event handler swallows it.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "aborted"; }
};

// A silent abort that knows why: as silent as any where one change is
// refused (a key in a grid), but work that stops on it as a whole (an import
// of many rows) can say why it stopped.
class ReasonedAbort : public Abort {
public:
    explicit ReasonedAbort(QString reason) : reason_(std::move(reason)) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

} // namespace marubo
