#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace marubo {

// An error that carries the Japanese message a person is shown: the engine's
// errors and the merge's stops derive from it.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// What a person is shown for an error that ended an action: the message of a
// UserError, else a Japanese sentence that names the kind of failure. The raw
// text of other exceptions (such as "std::bad_alloc") is never shown.
QString failureText(const std::exception& error);
// The same for anything thrown that is not a standard exception.
QString unexpectedFailureText();

} // namespace marubo
